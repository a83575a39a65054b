#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/WebContent.h"

namespace ui {
class WebView;
} // namespace ui

namespace web {

class PageDocument;
class PageView;

// The engine of one web view: fetches the page (http and https only, or one of the app's bundled pages), judging
// every redirect (to http and https pages only) through the view's delegate; checks it against the page limits, fetches its linked style
// sheets, builds and lays it out on a background thread at the view's width; shows it in a PageView inside the
// view's scroll view; then loads its pictures (net::ImageLoader) and its inner frames (each asked about first).
// Whenever those come in or the view changes its width, the page is built and laid out anew on a background thread
// and shown when done, so no layout holds up the main run loop. Taps on its links navigate the view (a page from
// the network never to one of the app's files), and so does a call of one of the page's own functions that only
// navigate (PageScripts, read when the call comes), to http and https pages only and once per tap on the page, so
// a page whose answer to the app asks the app again cannot go round for ever. Failures reach the view as load
// errors, with the page shown before left in place.
class PageLoader : public ui::WebContent {
public:
    // Error codes of "NSURLErrorDomain" (as the phone names them) and of "WebKitErrorDomain".
    static constexpr int kErrorUnsupportedURL = -1002;
    static constexpr int kErrorTimedOut = -1001;
    static constexpr int kErrorCannotConnect = -1004;
    static constexpr int kErrorTooManyRedirects = -1007;
    static constexpr int kErrorBadServerResponse = -1011;
    static constexpr int kErrorTooLarge = -1103;
    static constexpr int kErrorCannotShowPage = 100;

    explicit PageLoader(ui::WebView& view);
    ~PageLoader() override;

    void load(std::uint64_t load, const std::string& url, const std::optional<std::string>& html) override;
    void stopLoading() override;
    void layout() override;
    std::optional<std::string> evaluateScript(const std::string& script) override;

    // The page shown, and the view showing it (none before the first page).
    std::shared_ptr<PageDocument> document() const;
    std::shared_ptr<PageView> pageView() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace web
