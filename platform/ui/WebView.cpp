/*
 * Runs a web view's navigations: a request passes the delegate, then updates the history, takes a
 * new load number and goes to the content engine if there is one. The start is reported from a
 * queued run loop turn; the end comes from the engine, a second queued turn or a manual call.
 * Those ends meet in endLoad, which checks the load number and the loading flag, so a load ends at
 * most once and late reports fall away. Stopping a load raises the number instead and tells the
 * delegate nothing.
 */
#include "platform/ui/WebView.h"

#include "platform/base/LinkDetector.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/URLCache.h"

namespace ui {

namespace {

bool handsToSystem(const std::string& url) {
    const std::string scheme = base::urlScheme(url).value_or("");
    return scheme == "tel" || scheme == "sms" || scheme == "mailto";
}

// Appends to a record that keeps only its most recent entries.
void keepRecent(std::vector<std::string>& record, std::string entry) {
    // With 32 entries kept, the 33rd pushes out the first.
    if (record.size() >= WebView::kRecentRecords) record.erase(record.begin());
    record.push_back(std::move(entry));
}

} // namespace

WebView::WebView(const Rect& frame) : View(frame) { setBackgroundColor(Color::white()); }

WebView::~WebView() = default;

std::shared_ptr<WebView> WebView::create(const Rect& frame) { return std::make_shared<WebView>(frame); }

WebContentFactory& WebView::contentFactory() {
    static WebContentFactory factory;
    return factory;
}

void WebView::setContentFactory(WebContentFactory factory) { contentFactory() = std::move(factory); }

bool WebView::hasContentFactory() { return static_cast<bool>(contentFactory()); }

std::shared_ptr<ScrollView> WebView::scrollView() {
    if (!scrollView_) {
        scrollView_ = ScrollView::create(bounds());
        addSubview(scrollView_);
    }
    return scrollView_;
}

void WebView::layoutSubviews() {
    View::layoutSubviews();
    if (scrollView_) scrollView_->setFrame(bounds());
    if (content_) content_->layout();
}

std::string WebView::currentURL() const {
    if (index_ < 0 || index_ >= static_cast<std::ptrdiff_t>(history_.size())) return {};
    return history_[static_cast<std::size_t>(index_)];
}

bool WebView::loadRequest(const std::string& url) {
    pendingHTML_.clear();
    return navigate(url, WebNavigationType::Other, -1);
}

bool WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    const std::string url = baseURL.empty() ? "about:blank" : baseURL;
    pendingHTML_ = html;
    // The flag tells an empty page from no page: with it set, the engine receives an empty text
    // rather than nothing.
    pendingIsHTML_ = true;
    const bool started = navigate(url, WebNavigationType::Other, -1);
    // A started load has already consumed the pending page, but a refusal or a system address
    // returns early. Clearing here keeps this HTML out of a later reload or history step, which do
    // not clear it themselves.
    pendingIsHTML_ = false;
    pendingHTML_.clear();
    return started;
}

bool WebView::reload() {
    if (index_ < 0) return false;
    // Passing the present index keeps the history as it is. Only the address goes along, so a page
    // given as HTML is requested again by its base URL.
    return navigate(currentURL(), WebNavigationType::Reload, index_);
}

bool WebView::goBack() {
    if (!canGoBack()) return false;
    // index_ moves inside navigate once the delegate agrees, so a refused step leaves the position
    // alone.
    return navigate(history_[static_cast<std::size_t>(index_ - 1)], WebNavigationType::BackForward, index_ - 1);
}

bool WebView::goForward() {
    if (!canGoForward()) return false;
    return navigate(history_[static_cast<std::size_t>(index_ + 1)], WebNavigationType::BackForward, index_ + 1);
}

bool WebView::simulateNavigation(const std::string& url, WebNavigationType type) {
    pendingHTML_.clear();
    return navigate(url, type, -1);
}

bool WebView::navigate(const std::string& url, WebNavigationType type, std::ptrdiff_t historyIndex) {
    // A delegate callback may drop the last outside reference to this view; the local one keeps it
    // alive until the method returns.
    auto keepAlive = shared_from_this();
    if (auto delegate = this->delegate(); delegate && !delegate->shouldStartLoad(*this, url, type, true)) return false;
    // A number to call, a message or a mail to write: the system's apps take it, and the page stays as it is.
    if (handsToSystem(url)) {
        Application::shared().openURL(url);
        return true;
    }
    // A new load cancels the one in progress, which reports the cancellation.
    if (loading_) {
        // Reported before the history changes, so currentURL still gives the delegate the
        // cancelled page's address.
        endLoad(generation_, Error{"WebKitErrorDomain", kErrorCancelled, "cancelled"});
        if (content_) content_->stopLoading();
    }

    if (historyIndex >= 0) {
        index_ = historyIndex;
    } else {
        // Steps ahead of the current one are dropped: with A, B, C and the position on A, loading
        // D leaves A, D. Before the first load index_ is -1, which gives size 0.
        history_.resize(static_cast<std::size_t>(index_ + 1));
        // The oldest step goes when the history is full, as a phone's back list drops its oldest page.
        if (history_.size() >= kMaxHistory) history_.erase(history_.begin());
        history_.push_back(url);
        index_ = static_cast<std::ptrdiff_t>(history_.size()) - 1;
    }
    std::optional<std::string> html;
    if (pendingIsHTML_) html = pendingHTML_;
    pendingIsHTML_ = false;
    html_ = pendingHTML_;
    pendingHTML_.clear();
    keepRecent(loadedURLs_, url);
    loading_ = true;
    // The queued steps below carry this number; a newer load or a stop changes generation_, and
    // they then do nothing.
    const std::uint64_t generation = ++generation_;
    if (!content_ && contentFactory()) content_ = contentFactory()(*this);
    std::weak_ptr<View> weak = weak_from_this();
    base::RunLoop::main().post([weak, generation, url] {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self || self->generation_ != generation || !self->loading_) return;
        if (auto delegate = self->delegate()) delegate->didStartLoad(*self);
        // The engine ends the load itself; tests may still end it by hand.
        if (self->content_ || !self->autoFinish_) return;
        // A second turn keeps start and finish apart. The failure is looked up by the URL the load
        // began with, even if a redirect has since replaced the history entry.
        base::RunLoop::main().post([weak, generation, url] {
            auto self = std::static_pointer_cast<WebView>(weak.lock());
            if (!self) return;
            auto failure = self->failures_.find(url);
            std::optional<Error> error;
            if (failure != self->failures_.end()) error = failure->second;
            self->endLoad(generation, error);
        });
    });
    // The engine starts after the view's own state is settled: it reports on later turns only.
    if (content_) content_->load(generation, url, html);
    return true;
}

bool WebView::askAboutFrame(const std::string& url, WebNavigationType type) {
    auto keepAlive = shared_from_this();
    if (auto delegate = this->delegate(); delegate && !delegate->shouldStartLoad(*this, url, type, false)) return false;
    // A refused address stays out of the record. An allowed one touches neither the history nor
    // the load number, so the page's own load goes on.
    keepRecent(frameURLs_, url);
    return true;
}

bool WebView::contentWillLoadFrame(const std::string& url, WebNavigationType type) { return askAboutFrame(url, type); }

void WebView::contentDidFinishFrameLoad() {
    auto keepAlive = shared_from_this();
    if (auto delegate = this->delegate()) delegate->didFinishLoad(*this);
}

bool WebView::contentLinkActivated(const std::string& url) {
    pendingHTML_.clear();
    return navigate(url, WebNavigationType::LinkClicked, -1);
}

bool WebView::contentWillRedirect(std::uint64_t load, const std::string& url) {
    if (load != generation_ || !loading_) return false;
    return simulateRedirect(url);
}

void WebView::contentDidFinishLoad(std::uint64_t load, std::string html) {
    // Checked here as well as in endLoad, because a stale report must not overwrite html_.
    if (load != generation_ || !loading_) return;
    html_ = std::move(html);
    endLoad(load, std::nullopt);
}

void WebView::contentDidFailLoad(std::uint64_t load, const Error& error) { endLoad(load, error); }

bool WebView::simulateFrameNavigation(const std::string& url, WebNavigationType type) {
    if (!askAboutFrame(url, type)) return false;
    std::weak_ptr<View> weak = weak_from_this();
    base::RunLoop::main().post([weak] {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self) return;
        if (auto delegate = self->delegate()) delegate->didFinishLoad(*self);
    });
    return true;
}

bool WebView::simulateRedirect(const std::string& url) {
    auto keepAlive = shared_from_this();
    if (index_ < 0) return false;
    if (auto delegate = this->delegate();
        delegate && !delegate->shouldStartLoad(*this, url, WebNavigationType::Other, true)) {
        // A refused redirect ends the load it belonged to.
        stopLoading();
        return false;
    }
    // The entry is replaced, not added: A, B with B redirected to C becomes A, C. The load number
    // stays, so the same load goes on.
    history_[static_cast<std::size_t>(index_)] = url;
    keepRecent(loadedURLs_, url);
    return true;
}

void WebView::endLoad(std::uint64_t generation, std::optional<Error> error) {
    if (generation != generation_ || !loading_) return;
    // Cleared before the delegate is told, so a callback that starts a new load does not find this
    // one in progress and cancel it.
    loading_ = false;
    // Cached under the current address, which after a redirect is the new one.
    if (!error) URLCache::shared().storeCachedResponse(currentURL(), html_);
    auto delegate = this->delegate();
    if (!delegate) return;
    if (error) delegate->didFailLoad(*this, *error);
    else delegate->didFinishLoad(*this);
}

void WebView::stopLoading() {
    if (!loading_) return;
    // Stopping ends the load without a callback.
    loading_ = false;
    // Makes queued turns and later engine reports for the stopped load stale, even once another
    // load has begun.
    ++generation_;
    if (content_) content_->stopLoading();
}

bool WebView::finishLoad() {
    if (!loading_) return false;
    endLoad(generation_, std::nullopt);
    return true;
}

bool WebView::failLoad(const Error& error) {
    if (!loading_) return false;
    endLoad(generation_, error);
    return true;
}

void WebView::setLoadFailure(const std::string& url, std::optional<Error> error) {
    if (error) failures_[url] = *error;
    else failures_.erase(url);
}

std::string WebView::evaluateJavaScript(const std::string& script) {
    keepRecent(scripts_, script);
    ++scriptCount_;
    if (responder_) {
        // An empty text still counts as an answer; only nullopt passes the script on to the stored
        // results, matched by exact text, and then to the engine.
        if (auto answer = responder_(script)) return *answer;
    }
    auto it = results_.find(script);
    if (it != results_.end()) return it->second;
    if (content_) {
        if (auto answer = content_->evaluateScript(script)) return *answer;
    }
    return {};
}

} // namespace ui
