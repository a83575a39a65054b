#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Error.h"
#include "platform/ui/View.h"
#include "platform/ui/WebContent.h"

namespace ui {

class ScrollView;
class WebView;

enum class WebNavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

// Asked before every navigation and told how loads go; every method is optional. Held weakly.
class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual bool shouldStartLoad(WebView& webView, const std::string& url, WebNavigationType type) {
        (void)webView;
        (void)url;
        (void)type;
        return true;
    }
    // Asked for every request, the page's own (main frame) and those of its inner frames. By default the
    // three-argument form answers for both.
    virtual bool shouldStartLoad(WebView& webView, const std::string& url, WebNavigationType type, bool isMainFrame) {
        (void)isMainFrame;
        return shouldStartLoad(webView, url, type);
    }
    virtual void didStartLoad(WebView& webView) { (void)webView; }
    virtual void didFinishLoad(WebView& webView) { (void)webView; }
    virtual void didFailLoad(WebView& webView, const Error& error) {
        (void)webView;
        (void)error;
    }
};

// A web page's place on screen: the navigation history and the delegate protocol of a phone's web view. Pages are
// fetched, laid out and shown by the content engine the program plugs in (`setContentFactory`), which reports back
// through the content calls below. Without an engine the view records what it was asked to load and evaluate, and
// lets tests drive a page's own navigations and script answers: an allowed load starts on the next loop turn and,
// unless tests take over, finishes on the turn after (or fails with the error set for its URL).
class WebView : public View {
public:
    static constexpr int kErrorCancelled = -999;

    explicit WebView(const Rect& frame = {});
    ~WebView() override;
    static std::shared_ptr<WebView> create(const Rect& frame = {});
    std::string typeName() const override { return "WebView"; }

    // The engine of every web view that loads from now on; nullptr takes it away (views that have one keep it).
    static void setContentFactory(WebContentFactory factory);
    static bool hasContentFactory();
    // This view's engine, once it has loaded with one.
    WebContent* content() const { return content_.get(); }

    void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }

    // Each returns whether the delegate let the navigation start. Once allowed, "tel:", "sms:" and "mailto:"
    // addresses go to the system (Application::openURL) instead, and the page stays.
    bool loadRequest(const std::string& url);
    bool loadHTMLString(const std::string& html, const std::string& baseURL);
    bool reload();
    bool goBack();
    bool goForward();
    void stopLoading();

    bool canGoBack() const { return index_ > 0; }
    bool canGoForward() const { return index_ + 1 < static_cast<std::ptrdiff_t>(history_.size()); }
    bool isLoading() const { return loading_; }
    // The page shown (or being loaded); empty before the first load.
    std::string currentURL() const;
    const std::string& loadedHTML() const { return html_; }
    // How many of the view's records (`loadedURLs`, `evaluatedScripts`, `frameURLs`) keep, and how many steps its
    // history keeps (the oldest go first): whatever a page does, the view's memory stays bounded.
    static constexpr std::size_t kRecentRecords = 32;
    static constexpr std::size_t kMaxHistory = 100;

    // The URLs whose load started most recently, oldest first (HTML strings as their base URL).
    const std::vector<std::string>& loadedURLs() const { return loadedURLs_; }

    // Runs a script in the page. There is no script engine: every script is recorded and answered by the scripted
    // responder or result when a test set one, else by the content engine (what the page can answer itself, such as
    // "document.title" and the page's address, or a call of a page function the engine carries out), else with the
    // empty text.
    std::string evaluateJavaScript(const std::string& script);
    // The scripts run most recently, oldest first; and how many ran in all.
    const std::vector<std::string>& evaluatedScripts() const { return scripts_; }
    std::size_t evaluatedScriptCount() const { return scriptCount_; }
    void setScriptResponder(std::function<std::optional<std::string>(const std::string& script)> responder) {
        responder_ = std::move(responder);
    }
    void setScriptResult(const std::string& script, std::string result) { results_[script] = std::move(result); }

    // The page itself navigates (a link tapped, a form sent, a script changing location). Returns whether the
    // delegate let it start.
    bool simulateNavigation(const std::string& url, WebNavigationType type = WebNavigationType::LinkClicked);
    // An inner frame of the page loads a URL: the delegate is asked with the main-frame flag off; an allowed load
    // leaves the page's history alone and reports a finished load on the next loop turn.
    bool simulateFrameNavigation(const std::string& url, WebNavigationType type = WebNavigationType::Other);
    // The server answers the page's current load with a redirect: the delegate is asked about the new URL (main
    // frame, type Other) while the redirecting page is still the current one; an allowed redirect takes the
    // current history entry's place.
    bool simulateRedirect(const std::string& url);
    // URLs that inner frames were allowed to load most recently, oldest first.
    const std::vector<std::string>& frameURLs() const { return frameURLs_; }
    // Load outcomes: per-URL failures, or manual control of when a started load ends.
    void setLoadFailure(const std::string& url, std::optional<Error> error);
    void setFinishesLoadsAutomatically(bool automatic) { autoFinish_ = automatic; }
    // Ends the current load now (manual mode); false when nothing is loading.
    bool finishLoad();
    bool failLoad(const Error& error);

    // --- Calls of the content engine about the load it was given (`load`, see WebContent::load); answers to a
    // load that is no longer the current one are ignored.
    // The server redirects the load: the delegate is asked about `url` (main frame, type Other) while the
    // redirecting page is current; an allowed redirect takes the current history entry's place, a refused one ends
    // the load without a callback. Returns whether the engine may follow it.
    bool contentWillRedirect(std::uint64_t load, const std::string& url);
    // The page is shown; `html` is its source.
    void contentDidFinishLoad(std::uint64_t load, std::string html);
    void contentDidFailLoad(std::uint64_t load, const Error& error);
    // An inner frame of the page is about to load `url` (its source, a redirect or a link inside it): the delegate
    // is asked with the main-frame flag off. Returns whether the frame may load it.
    bool contentWillLoadFrame(const std::string& url, WebNavigationType type = WebNavigationType::Other);
    // An inner frame finished loading: reported as a finished load, as the phone does.
    void contentDidFinishFrameLoad();
    // A link of the page was tapped: the page navigates (the delegate decides, type LinkClicked). Returns whether
    // the load started.
    bool contentLinkActivated(const std::string& url);

    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool scales) { scalesPageToFit_ = scales; }
    std::shared_ptr<ScrollView> scrollView();

    void layoutSubviews() override;

private:
    bool navigate(const std::string& url, WebNavigationType type, std::ptrdiff_t historyIndex);
    bool askAboutFrame(const std::string& url, WebNavigationType type);
    void endLoad(std::uint64_t generation, std::optional<Error> error);
    static WebContentFactory& contentFactory();

    std::weak_ptr<WebViewDelegate> delegate_;
    std::vector<std::string> history_;
    std::ptrdiff_t index_ = -1;
    std::string html_;
    std::vector<std::string> loadedURLs_;
    std::vector<std::string> scripts_;
    std::size_t scriptCount_ = 0;
    std::vector<std::string> frameURLs_;
    std::function<std::optional<std::string>(const std::string&)> responder_;
    std::map<std::string, std::string> results_;
    std::map<std::string, Error> failures_;
    bool loading_ = false;
    bool autoFinish_ = true;
    bool scalesPageToFit_ = false;
    std::uint64_t generation_ = 0;
    std::string pendingHTML_;
    bool pendingIsHTML_ = false;
    std::shared_ptr<ScrollView> scrollView_;
    std::unique_ptr<WebContent> content_;
};

} // namespace ui
