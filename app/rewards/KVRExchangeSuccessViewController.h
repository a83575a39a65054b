#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/account/KVRShareMaster.h"
#include "app/kit/TTBaseViewController.h"

namespace ui {
class Label;
}

// After a redeemed invitation code (storyboard "MineSub", identifier "KVRExchangeSuccessViewController"): the
// member's own code and the traffic earned, a WeChat share of the invitation, and the way to the wallet. The entry
// screen sets the three texts before pushing it. An invitation share earns nothing by itself.
class KVRExchangeSuccessViewController : public TTBaseViewController, public KVRShareMasterDelegate {
public:
    static constexpr const char* kIdentifier = "KVRExchangeSuccessViewController";
    static constexpr const char* kTitle = "邀请码";
    static constexpr const char* kShareTitle = "邀请标题";
    static constexpr const char* kShareDescription = "邀请好友的分享内容";
    static constexpr const char* kShareImage = "inviteCodelogo";

    std::string typeName() const override { return "KVRExchangeSuccessViewController"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // --- Storyboard actions.
    void shareClick();
    void mineFlowClick();
    void circleBtnPress();
    void friendsBtnPress();
    void shareResult(bool) override {}

    std::string mineInvitationCode;
    std::optional<std::string> shareUrl;
    std::string flowCount;

    std::shared_ptr<ui::Label> mineInviteCodeLabel;
    std::shared_ptr<ui::Label> flowCountLabel;
    std::shared_ptr<ui::View> shareBtnView;
    std::shared_ptr<ui::View> mineFlowBtnView;
    std::shared_ptr<ui::View> codeBgView;
    std::shared_ptr<KVRShareMaster> shareMaster;

private:
    void buildViews();
    void share(bool moments);
};
