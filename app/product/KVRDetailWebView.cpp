/*
 * Loads a product's web page and then loads it a second time, scaled to the panel's width. Setting
 * an address clears the finished flag and starts the request. The first load callback measures the
 * page, sets the flag and hands a rewritten copy to the web view; the flag then makes later
 * callbacks return at once. Drag ends of the inner scroll view are compared with the page's edges
 * and passed to a weakly held delegate.
 */
#include "app/product/KVRDetailWebView.h"
#include "app/product/ProductPageStyle.h"

#include <cmath>
#include <cstdio>

#include "platform/base/ValueReading.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"

namespace {

using product_page::kTopBarsAndTabBarHeight;
constexpr const char* kHeadEnd = "</head>";

// The text ends with its own closing head tag, so it takes the place of the tag it is put at. The
// scale is written with six decimals: 375 / 980 becomes 0.382653.
std::string viewportElement(double scale) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "<meta name=\"viewport\" content=\" initial-scale=%f, minimum-scale=0.1, maximum-scale=2.0, "
                  "user-scalable=yes\"></head>",
                  scale);
    return text;
}

} // namespace

KVRDetailWebView::KVRDetailWebView() {
    auto screen = ui::Screen::main().size();
    setFrame({0, 0, screen.width, screen.height - kTopBarsAndTabBarHeight});
    setBackgroundColor(ui::Color::white());
}

std::shared_ptr<KVRDetailWebView> KVRDetailWebView::create() {
    auto panel = std::make_shared<KVRDetailWebView>();
    panel->wireSelf(panel);
    return panel;
}

// Needs a shared owner to make weak pointers from, which the constructor does not have yet.
void KVRDetailWebView::wireSelf(const std::shared_ptr<KVRDetailWebView>& self) {
    setDelegate(std::weak_ptr<ui::WebViewDelegate>(self));
    auto inner = scrollView();
    inner->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(self));
    // A page shorter than the panel can still be pulled at both edges.
    inner->setAlwaysBounceVertical(true);
}

double KVRDetailWebView::topPullThreshold() const { return ui::Screen::main().size().height / 100; }

void KVRDetailWebView::setDetailWebViewURL(const std::optional<std::string>& url) {
    isLoadingFinished_ = false;
    detailURL_ = url && !url->empty() ? *url : std::string(kShopHomeURL);
    loadRequest(detailURL_);
}

std::string KVRDetailWebView::htmlAdjustWithPageWidth(double pageWidth, const std::string& html,
                                                      const ui::WebView& webView) {
    const std::string element = viewportElement(webView.frame().width() / pageWidth);
    std::string adjusted;
    adjusted.reserve(html.size() + element.size());
    std::size_t from = 0;
    for (std::size_t at = html.find(kHeadEnd); at != std::string::npos; at = html.find(kHeadEnd, from)) {
        adjusted.append(html, from, at - from);
        adjusted += element;
        // Steps over the original tag, because the element just added already closes the head;
        // keeping both would double it.
        from = at + std::char_traits<char>::length(kHeadEnd);
    }
    adjusted.append(html, from, std::string::npos);
    return adjusted;
}

void KVRDetailWebView::didFinishLoad(ui::WebView& webView) {
    if (isLoadingFinished_) return; // the adjusted page itself
    std::string html = webView.evaluateJavaScript(kHtmlScript);
    long long scrollWidth = base::integerValue(webView.evaluateJavaScript(kScrollWidthScript));
    // Set before the rewritten page is loaded, since that load ends in this same callback and
    // would otherwise be rewritten again.
    isLoadingFinished_ = true;
    // A page that reports no width gives no finite scale: it stays as loaded.
    if (scrollWidth <= 0) return;
    // The rewritten page keeps its own address as base, so its relative pictures, styles and links still resolve.
    webView.loadHTMLString(htmlAdjustWithPageWidth(static_cast<double>(scrollWidth), html, webView), detailURL_);
    webView.setHidden(false);
}

void KVRDetailWebView::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) {
    (void)decelerate;
    auto delegate = delegates();
    if (!delegate) return;
    double screenHeight = ui::Screen::main().size().height;
    double offsetY = scrollView.contentOffset().y;
    // For a page longer than the panel, with H 800, frame 687 and content 1000, the page rests at
    // offset 313 at its bottom, and the offset must exceed 321 to count. This margin stays H / 100
    // even where a subclass overrides `topPullThreshold`.
    if (offsetY + scrollView.frame().height() - screenHeight / 100 > scrollView.contentSize().height) {
        delegate->webViewDragingFromBottomToTop();
    } else if (-offsetY > topPullThreshold()) {
        delegate->webViewDragingFromTopToBottom();
    }
}
