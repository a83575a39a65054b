#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/KVRUserRecordsScreen.h"
#include "app/kit/TTBaseViewController.h"
#include "platform/base/Json.h"

class KVRPhoneOperator;
class KVRVerifyCodeMaskView;

namespace ui {
class Button;
class ImageView;
class Label;
class TextField;
} // namespace ui

// Traffic extraction (storyboard "MineSub", identifier "KVRExtractFlowViewController"): a mobile number is looked
// up for its operator and the sizes that operator offers, laid over nine options (0-2 China Mobile, 3-5 China
// Unicom, 6-8 China Telecom) of which only the number's own operator's sizes above 0 can be chosen; the extraction
// goes out with the characters of an image captcha. The wallet sets `mineFlowCount` before pushing it, and hears
// "kFlowRefreshNotification" after a successful extraction. One extraction is posted per tap: the confirm button
// does nothing while one is on its way.
class KVRExtractFlowViewController : public TTBaseViewController, public KVRUserRecordsScreen {
public:
    static constexpr const char* kIdentifier = "KVRExtractFlowViewController";
    static constexpr const char* kTitle = "流量提取";
    static constexpr const char* kWrongNumberText = "手机号输入错误";
    static constexpr const char* kChooseSizeText = "选择要提取的流量数";
    static constexpr const char* kExtractedText = "兑换成功";
    static constexpr const char* kLoadFailedText = "加载失败，请稍后重试";
    static constexpr const char* kChosenImage = "mineFlow_alreadySignedIn";
    static constexpr int kOptionCount = 9;

    std::string typeName() const override { return "KVRExtractFlowViewController"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // --- Storyboard actions.
    void confirmClick();
    // An option's button; its tag is the option's index.
    void typeChangeAction(const ui::Button& button);
    void confirmChangeClick();
    void refreshVerifyCodeImage();
    void sureButtonClicked();
    // The older extraction call, "version_three/flow_extract" with `phone`, `phone_operator_type` and `flow_count`
    // (the values of `phone_nu`, `phone_nu_type` and `extract_amount`): its reply is handled like an extraction's,
    // but no captcha popup is closed.
    void netWork();

    // The three operators' sizes joined in option order (mobile, unicom, telecom); a list that is not an array
    // adds nothing.
    static std::vector<base::Json> optionValues(const KVRPhoneOperator& phoneOperator);
    // `extract_amount` of a caption: the part before the first "M" (the whole caption without one).
    static std::string extractAmount(const std::string& caption);

    std::string mineFlowCount;
    std::int64_t phoneOperatorType = 0;
    std::optional<std::string> flowCount;

    std::shared_ptr<ui::Label> flowCountLabel;
    std::shared_ptr<ui::TextField> phoneNumTextField;
    std::shared_ptr<ui::View> textView;
    std::shared_ptr<ui::View> selectedView;
    std::shared_ptr<ui::Button> confirmChangeButton;
    std::vector<std::shared_ptr<ui::View>> uiViews;
    std::vector<std::shared_ptr<ui::Button>> buttons;
    std::vector<std::shared_ptr<ui::Label>> labels;
    std::vector<std::shared_ptr<ui::ImageView>> imageViews;
    std::shared_ptr<KVRVerifyCodeMaskView> maskView;

private:
    void buildViews();
    void applyOperator(const base::Json& data);
    // Posts an extraction; code 1 applies it (closing the captcha popup when asked), any answer allows the next.
    void postExtraction(const char* path, const base::Json& parameters, bool closePopup);
    void applyExtraction(const base::Json& data, bool closePopup);

    std::shared_ptr<ui::Button> lookUpButton_;
    std::uint64_t lookUpRequest_ = 0;
    bool extracting_ = false;
};
