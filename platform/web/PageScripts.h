#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace web {

// The one thing of a page's own scripts that the engine carries out, having no script engine: a call of a global
// function that the page's inline scripts declare and whose whole body is a navigation to a literal address
// (`location.href = '…'`, `window.location.href = "…"`, `location.assign('…')`, `location.replace('…')`, or
// `location` itself assigned). The scripts are read, never run: a script that cannot be read (an unterminated
// string, comment or bracket) declares nothing, as a script with a syntax error does in a browser, and a function
// that the page also assigns or declares in another way is left alone. Safe on any thread.
class PageScripts {
public:
    // Reads the page's inline scripts in the page's order: a later declaration of a name replaces an earlier one.
    static PageScripts read(const std::vector<std::string>& scripts);

    // The address (as the page wrote it, escapes decoded, not resolved) that `script` navigates to when the whole
    // script is a call without arguments of one of the page's navigating functions ("loginSucess();"); nothing for
    // any other script.
    std::optional<std::string> navigationOf(std::string_view script) const;

private:
    // The page's navigating functions by name, with the address each navigates to.
    std::map<std::string, std::string, std::less<>> functions_;
};

} // namespace web
