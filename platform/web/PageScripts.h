#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace web {

// The one thing of a page's own scripts that the engine carries out, having no script engine: a call of a global
// function that the page's inline scripts declare and whose whole body is a navigation to a literal address
// (`location.href = '…'`, `window.location.href = "…"`, `location.assign('…')`, `location.replace('…')`, or
// `location` itself assigned). The scripts are read, never run: a script that cannot be read (an unterminated
// string, comment, bracket or template) declares nothing, as a script with a syntax error does in a browser, and a
// function that the page also assigns or declares in another way is left alone.
//
// Nothing is read when the page comes: a call reads, of the page's scripts, only those that may declare or change
// the function it names, and only up to a bound, so neither a page nor a call is held up by a page's large scripts.
// Safe on any thread.
class PageScripts {
public:
    // The most a call reads: the scripts that may declare or change its function, together. Beyond it the call is
    // no navigation, as when anything else keeps the reader from being sure.
    static constexpr std::size_t kMaxReadBytes = 128 * 1024;
    // A function body longer than this (in tokens) is no single navigation.
    static constexpr std::size_t kLongestNavigation = 16;

    PageScripts() = default;
    // The page's inline scripts, in the page's order (a later declaration of a name replaces an earlier one), kept
    // to be read when a call comes.
    static PageScripts of(std::vector<std::string> scripts);

    // The address (as the page wrote it, escapes decoded, not resolved) that `script` navigates to when the whole
    // script is a call without arguments of one of the page's navigating functions ("loginSucess();"); nothing for
    // any other script.
    std::optional<std::string> navigationOf(std::string_view script) const;

private:
    std::shared_ptr<const std::vector<std::string>> scripts_;
};

} // namespace web
