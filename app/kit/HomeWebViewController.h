#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/kit/KVRPageTrackingViewController.h"
#include "app/kit/TTHiddenNavigationBar.h"
#include "platform/ui/WebView.h"

namespace ui {
class Label;
class Button;
} // namespace ui

// One web page inside the app under the caller's title, with its own title bar; it only displays.
// Made from the storyboard "Home" under "HomeWebViewController".
class HomeWebViewController : public KVRPageTrackingViewController, public ui::WebViewDelegate {
public:
    static constexpr const char* kStoryboardName = "Home";
    static constexpr const char* kIdentifier = "HomeWebViewController";
    static constexpr const char* kDefaultTitle = "Kelvora";

    std::string typeName() const override { return "HomeWebViewController"; }

    // Both take effect when the view loads.
    std::optional<std::string> webTitle;
    std::optional<std::string> webURLString;
    void setWebTitle(std::optional<std::string> title) { webTitle = std::move(title); }
    void setWebURLString(std::optional<std::string> url) { webURLString = std::move(url); }

    // Outlets of the scene.
    std::weak_ptr<ui::Label> titleLabel;
    std::weak_ptr<ui::WebView> webView;

    // Escapes every character a URL may not hold as UTF-8 percent escapes; "%" and the URL's structure stay.
    static std::string URLEncodedStringWithURLString(const std::string& url);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void backButtonClicked();
    // Pops when on a navigation stack, else dismisses.
    void cancel();

    // Every load is allowed; nothing else is done.
    bool shouldStartLoad(ui::WebView&, const std::string&, ui::WebNavigationType) override { return true; }

private:
    // The scene's views, owned by the screen's view tree.
    void buildScene();
    TTHiddenNavigationBar hiddenBar_;
};
