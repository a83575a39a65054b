#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {

class WebView;

// What fetches, lays out and shows a web view's pages: an engine the program plugs in (WebView::setContentFactory).
// Without one a web view keeps its navigation, history and delegate calls but shows nothing. The view owns its
// content; the content reports back through the view's content calls (WebView::contentDid…), always later on the
// main run loop, never inside the call that started the work.
class WebContent {
public:
    virtual ~WebContent() = default;

    // Starts the view's load number `load`: `url` fetched, or `html` shown with `url` as its address (its base).
    // Replaces any load under way.
    virtual void load(std::uint64_t load, const std::string& url, const std::optional<std::string>& html) = 0;
    // Drops the load under way without reporting it; what is shown stays.
    virtual void stopLoading() = 0;
    // The view's bounds changed: the page is laid out again to its width.
    virtual void layout() = 0;
    // Runs a script as far as the engine can without a script engine: the answer to what the page can answer itself
    // ("document.title"), or the empty text for a call of one of the page's own functions that the engine carries
    // out (a navigation, which starts on a later turn as a tapped link does, once per tap on the page); nothing for
    // any other script.
    virtual std::optional<std::string> evaluateScript(const std::string& script) = 0;
};

// Makes the content of a new web view (called once per view, when it first loads).
using WebContentFactory = std::function<std::unique_ptr<WebContent>(WebView& view)>;

} // namespace ui
