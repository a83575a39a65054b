#pragma once

#include <memory>
#include <string>

#include "app/kit/KVRPageTrackingViewController.h"

class KVREasyNavBar;

namespace ui {
class WebView;
}

// A page of the app's own bundled HTML under a plain top bar (the settings screen's contact and about pages): the
// resource "<name>.html" is read as UTF-8 and shown with its own file as the base address, so its pictures load
// from the resources too. A missing resource leaves the page empty. The navigation bar is hidden while it shows.
class KVRLocalPageViewController : public KVRPageTrackingViewController {
public:
    KVRLocalPageViewController(std::string pageTitle, std::string resourceName);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    const std::string& pageTitle() const { return pageTitle_; }
    const std::string& resourceName() const { return resourceName_; }

    std::shared_ptr<KVREasyNavBar> navBar;
    std::shared_ptr<ui::WebView> webView;

protected:
    // Settings of the page's web view before it loads.
    virtual void configureWebView(ui::WebView& web) { (void)web; }

private:
    std::string pageTitle_;
    std::string resourceName_;
};
