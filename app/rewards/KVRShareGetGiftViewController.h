#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/account/KVRShareMaster.h"
#include "app/kit/KVRUserRecordsScreen.h"
#include "app/rewards/KVRRewardWebViewController.h"

namespace ui {
class ImageView;
}

// The share-for-gift page (storyboard "MineSub", identifier "KVRShareGetGiftViewController"): the shop's reward
// page on the API base for the current member's token. When the page asks for a share with a command link
// ("kvr_client_share" with its arguments after "data="), the app opens the WeChat share sheet with the page's
// title, description, link and icon, and the page itself does not move. Commands are obeyed only in the main frame
// of a page on the API server's own host.
class KVRShareGetGiftViewController : public KVRRewardWebViewController, public KVRShareMasterDelegate,
                                      public KVRUserRecordsScreen {
public:
    static constexpr const char* kIdentifier = "KVRShareGetGiftViewController";
    static constexpr const char* kTitle = "邀请好友，得好礼";
    static constexpr const char* kShareCommand = "kvr_client_share";
    static constexpr const char* kPlaceholderImage = "placeholder";

    std::string typeName() const override { return "KVRShareGetGiftViewController"; }
    void viewDidLoad() override;

    // The page address for the current member: "%@/reward/share?access_token=%@" on the API base.
    static std::string pageURL();

    using KVRRewardWebViewController::shouldStartLoad;
    bool shouldStartLoad(ui::WebView& webView, const std::string& url, ui::WebNavigationType type,
                         bool isMainFrame) override;
    // KVRShareMasterDelegate: the page is not told.
    void shareResult(bool) override {}

    void p_circleBtnPress();
    void p_friendsBtnPress();

    std::optional<std::string> shareTitle;
    std::optional<std::string> shareDescription;
    std::optional<std::string> shareURL;
    std::optional<std::string> shareImageURL;
    std::shared_ptr<ui::ImageView> shareImageView;
    std::shared_ptr<KVRShareMaster> shareMaster;

private:
    void runShareCommand(const std::string& url);
    void loadShareImage();
    void openShareSheet();
    void share(bool moments);
};
