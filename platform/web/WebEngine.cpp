/*
 * Connects web views to the page loader through a factory held by ui::WebView, so that each
 * content made by it is a PageLoader.
 */
#include "platform/web/WebEngine.h"

#include <memory>

#include "platform/ui/WebView.h"
#include "platform/web/PageLoader.h"

namespace web {

void WebEngine::install() {
    ui::WebView::setContentFactory(
        [](ui::WebView& view) -> std::unique_ptr<ui::WebContent> { return std::make_unique<PageLoader>(view); });
}

void WebEngine::uninstall() { ui::WebView::setContentFactory(nullptr); }

bool WebEngine::isInstalled() { return ui::WebView::hasContentFactory(); }

} // namespace web
