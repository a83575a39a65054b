#include "platform/ui/WebView.h"

#include "platform/base/RunLoop.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/URLCache.h"

namespace ui {

WebView::WebView(const Rect& frame) : View(frame) { setBackgroundColor(Color::white()); }

std::shared_ptr<WebView> WebView::create(const Rect& frame) { return std::make_shared<WebView>(frame); }

std::shared_ptr<ScrollView> WebView::scrollView() {
    if (!scrollView_) {
        scrollView_ = ScrollView::create(bounds());
        addSubview(scrollView_);
    }
    return scrollView_;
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
    return navigate(url, WebNavigationType::Other, -1);
}

bool WebView::reload() {
    if (index_ < 0) return false;
    return navigate(currentURL(), WebNavigationType::Reload, index_);
}

bool WebView::goBack() {
    if (!canGoBack()) return false;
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
    auto keepAlive = shared_from_this();
    if (auto delegate = this->delegate(); delegate && !delegate->shouldStartLoad(*this, url, type, true)) return false;
    // A new load cancels the one in progress, which reports the cancellation.
    if (loading_) endLoad(generation_, Error{"WebKitErrorDomain", kErrorCancelled, "cancelled"});

    if (historyIndex >= 0) {
        index_ = historyIndex;
    } else {
        history_.resize(static_cast<std::size_t>(index_ + 1));
        history_.push_back(url);
        index_ = static_cast<std::ptrdiff_t>(history_.size()) - 1;
    }
    html_ = pendingHTML_;
    pendingHTML_.clear();
    loadedURLs_.push_back(url);
    loading_ = true;
    const std::uint64_t generation = ++generation_;
    std::weak_ptr<View> weak = weak_from_this();
    base::RunLoop::main().post([weak, generation, url] {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self || self->generation_ != generation || !self->loading_) return;
        if (auto delegate = self->delegate()) delegate->didStartLoad(*self);
        if (!self->autoFinish_) return;
        base::RunLoop::main().post([weak, generation, url] {
            auto self = std::static_pointer_cast<WebView>(weak.lock());
            if (!self) return;
            auto failure = self->failures_.find(url);
            std::optional<Error> error;
            if (failure != self->failures_.end()) error = failure->second;
            self->endLoad(generation, error);
        });
    });
    return true;
}

bool WebView::simulateFrameNavigation(const std::string& url, WebNavigationType type) {
    auto keepAlive = shared_from_this();
    if (auto delegate = this->delegate(); delegate && !delegate->shouldStartLoad(*this, url, type, false)) return false;
    frameURLs_.push_back(url);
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
    history_[static_cast<std::size_t>(index_)] = url;
    loadedURLs_.push_back(url);
    return true;
}

void WebView::endLoad(std::uint64_t generation, std::optional<Error> error) {
    if (generation != generation_ || !loading_) return;
    loading_ = false;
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
    ++generation_;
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
    scripts_.push_back(script);
    if (responder_) {
        if (auto answer = responder_(script)) return *answer;
    }
    auto it = results_.find(script);
    return it == results_.end() ? std::string{} : it->second;
}

} // namespace ui
