#pragma once

#include <memory>
#include <string>

#include "app/kit/TTBaseViewController.h"
#include "platform/base/Json.h"
#include "platform/ui/TextField.h"

class KVRVerifyCodeMaskView;

namespace ui {
class Button;
class Label;
} // namespace ui

// Entering a friend's invitation code (storyboard "MineSub", identifier "KVREnterInvitationCodeViewController"):
// shows what a code is worth, takes the code behind the login gate and then an image captcha, and redeems it; a
// redemption opens the success screen with the member's own code. One redemption is posted per tap: the popup's
// confirm button does nothing while one is on its way.
class KVREnterInvitationCodeViewController : public TTBaseViewController, public ui::TextFieldDelegate {
public:
    static constexpr const char* kIdentifier = "KVREnterInvitationCodeViewController";
    static constexpr const char* kSuccessIdentifier = "KVRExchangeSuccessViewController";
    static constexpr const char* kTitle = "邀请码";
    static constexpr const char* kEmptyCodeText = "邀请码不能为空";
    static constexpr const char* kLoadFailedText = "加载失败，请稍后重试";
    // What the amount shows until the shop has said.
    static constexpr const char* kStoryboardAmount = "0M";

    std::string typeName() const override { return "KVREnterInvitationCodeViewController"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // --- Storyboard actions.
    void immediatelyChangeBtnClick();
    void refreshVerifyCodeImage();
    void sureButtonClicked();
    // The older redemption, "version_three/invitation_code_get_flow" with `invitation_code` (the code field's
    // text; the toast "邀请码不能为空" without one), handled like a redemption but with no captcha popup to close.
    void network();
    bool textFieldShouldReturn(ui::TextField& field) override;

    std::shared_ptr<ui::TextField> invitationCodeTextField;
    std::shared_ptr<ui::View> textView;
    std::shared_ptr<ui::Button> immediatelyChangeButton;
    std::shared_ptr<ui::Label> flowLabel;
    std::shared_ptr<KVRVerifyCodeMaskView> maskView;

private:
    void buildViews();
    void redeem(const std::string& path, const base::Json& parameters, bool closePopup);
    void applyRedemption(const base::Json& data, bool closePopup);

    bool redeeming_ = false;
};
