#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/home/KVRWebCommand.h"
#include "app/home/KVRWebPageTopView.h"
#include "app/kit/KVRPageTrackingViewController.h"
#include "app/kit/TTHiddenNavigationBar.h"
#include "platform/ui/WebView.h"

namespace ui {
class Button;
class Image;
class Label;
} // namespace ui

class KVRShareMaster;

// The in-app browser for promotion pages, under its own top bar (back and title), with its own history for the
// back button. It is also the command bridge: a page on one of the shop's hosts asks for a native action by
// requesting a URL that names a command ("kvr_client_…"); the page does not load that URL, and the command opens a
// native screen on the page's navigation controller, runs the login gate and answers the page, or opens the share
// sheet with the page's texts and picture. Openers give it a URL with `loadWebViewURL` and present it as the root of
// a navigation controller. Only http and https pages are loaded.
class KVRWebPageViewController : public KVRPageTrackingViewController, public ui::WebViewDelegate {
public:
    static constexpr const char* kDefaultTitle = "Kelvora";
    static constexpr const char* kLoginSucceededScript = "loginSucess();";
    static constexpr const char* kLoginFailedScript = "loginFailed();";
    static constexpr const char* kPlaceholderImage = "placeholder";
    // The outside search portal, the one address pages give as a bare host name.
    static constexpr const char* kSearchPortalHost = "www.so.example";
    static constexpr double kTopBarHeight = KVRWebPageTopView::kHeight;

    std::string typeName() const override { return "KVRWebPageViewController"; }

    void viewDidLoad() override;
    // Empties the shared URL cache (pages are always fetched fresh) and hides the navigation bar.
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Keeps the escaped URL as the current one and loads it (at once when the view is loaded, else when it loads).
    void loadWebViewURL(const std::string& url);
    // The title shown until the first page has finished loading.
    void loadLocalViewName(const std::string& title);
    const std::string& chineseUrlString() const { return chineseUrlString_; }
    const std::optional<std::string>& webURL() const { return webURL_; }
    // The pages this page loaded (inner frames included), oldest first.
    const std::vector<std::string>& urlArry() const { return urlArry_; }

    // With fewer than two pages in the history the page closes (dismisses the navigation controller it was
    // presented in); otherwise the page before the last is loaded again.
    void backBtnPress();
    // Hands the current URL to the top bar's share sheet (its share button is kept hidden, so only callers do).
    void shareBtnPress();

    const std::shared_ptr<ui::WebView>& webView() const { return webView_; }
    const std::shared_ptr<ui::Label>& tittleLable() const { return tittleLable_; }
    const std::shared_ptr<ui::Button>& backBtn() const { return backBtn_; }
    const std::shared_ptr<KVRWebPageTopView>& topBar() const { return topBar_; }
    const std::shared_ptr<KVRShareMaster>& shareMaster() const { return shareMaster_; }
    const std::shared_ptr<ui::Image>& shareImage() const { return shareImage_; }

    bool shouldStartLoad(ui::WebView& webView, const std::string& url, ui::WebNavigationType type) override;
    bool shouldStartLoad(ui::WebView& webView, const std::string& url, ui::WebNavigationType type,
                         bool isMainFrame) override;
    void didFinishLoad(ui::WebView& webView) override;
    // A page that did not load (unreachable, refused by the server, or refused by the page engine before its layout)
    // changes nothing on screen: no message, the title keeps its last text. Its reason goes to the log, without the
    // address, whose query may carry a token.
    void didFailLoad(ui::WebView& webView, const ui::Error& error) override;

    // Runs the command a URL names when its origin may ask for it; answers false for a command URL (never loaded)
    // and true for an ordinary page.
    bool isInteriorInterface(const std::string& url, bool isMainFrame);
    // The escaping of `loadWebViewURL`: every byte but ASCII letters, digits and "!$&'()*+,-./:;=?@_~%#[]"; the
    // search portal's bare host name gets "http://" in front.
    static std::string URLEncodedStringWithURLString(const std::string& url);
    static bool isWebURL(const std::string& url) { return KVRWebCommandBridge::isWebURL(url); }

private:
    void initUI();
    void loadCurrentURL();
    void runCommand(const KVRWebCommand& command);
    void pushScreen(const std::shared_ptr<ui::ViewController>& controller);
    void kClientShare(const KVRWebCommand& command);
    void kClientLogin();
    void p_popShareView();
    void shareTo(bool timeline);
    bool isShareSheetOnScreen() const;

    std::optional<std::string> webURL_;
    std::string chineseUrlString_;
    std::string tittleString_;
    std::vector<std::string> urlArry_;
    KVRWebCommand shareCommand_;
    std::shared_ptr<ui::Image> shareImage_;
    std::shared_ptr<KVRShareMaster> shareMaster_;
    bool shareIconLoading_ = false;
    bool loginRunning_ = false;
    std::shared_ptr<KVRWebPageTopView> topBar_;
    std::shared_ptr<ui::Button> backBtn_;
    std::shared_ptr<ui::Label> tittleLable_;
    std::shared_ptr<ui::WebView> webView_;
    TTHiddenNavigationBar hiddenBar_;
};
