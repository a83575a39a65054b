#pragma once

namespace web {

// Plugs the page engine (PageLoader) into every ui::WebView that loads from now on. The program does it once at
// start; tests that look at real pages do it themselves.
class WebEngine {
public:
    static void install();
    static void uninstall();
    static bool isInstalled();
};

} // namespace web
