/*
 * Edits the nickname in one text field and sends it through KVRUserUpdate. The text is held to its
 * rules in two places: shouldChangeCharacters caps the length at each edit, and editNickName trims
 * the result and matches it against the pattern before anything is sent. While a request runs,
 * saving_ turns further presses of the button away.
 */
#include "app/rewards/EditNickNameViewController.h"

#include <nlohmann/json.hpp>

#include "app/api/records/KVRUser.h"
#include "app/rewards/KVRUserUpdate.h"
#include "platform/base/Regex.h"
#include "platform/base/Utf16Text.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

void EditNickNameViewController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    closeOnUserChange(*this);
    setBackButton();
    setTitle(kTitle);
    view()->setBackgroundColor(ui::Color::fromRGB255(240, 240, 240));
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    setRightButton(
        [weak] {
            if (auto self = std::dynamic_pointer_cast<EditNickNameViewController>(weak.lock())) self->editNickName();
        },
        "确定");

    auto field = ui::TextField::create();
    field->setBackgroundColor(ui::Color::white());
    field->setFont(ui::Font::systemFont(15));
    field->setPlaceholder("请输入昵称");
    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    // The field spans the full width of the screen, so this empty view is what insets its text by
    // 15 points.
    field->setLeftView(ui::View::create({0, 0, 15, 44}));
    field->setLeftViewMode(ui::TextFieldViewMode::Always);
    field->setAccessibilityIdentifier("nickNameTextField");
    field->setDelegate(std::dynamic_pointer_cast<ui::TextFieldDelegate>(weak_from_this().lock()));
    view()->addSubview(field);
    nickNameTextField = field;
    // This must follow the assignment above, because loadNickName finds the field through
    // nickNameTextField.
    loadNickName();
}

void EditNickNameViewController::viewDidLayoutSubviews() {
    TTBaseViewController::viewDidLayoutSubviews();
    if (auto field = nickNameTextField.lock()) field->setFrame({0, 15, view()->bounds().width(), 44});
}

void EditNickNameViewController::loadNickName() {
    auto user = KVRUserUpdate::currentUser();
    if (auto field = nickNameTextField.lock()) field->setText(user && user->nickName ? *user->nickName : "");
}

bool EditNickNameViewController::isValid(const std::string& text) {
    // The pattern is compiled once, at the first check; if it did not compile, every nickname
    // would be rejected.
    static const auto pattern = base::Regex::compile(kPattern);
    return pattern && pattern->matches(text);
}

std::string EditNickNameViewController::nickNameToSend(const std::string& fieldText) {
    return base::trimWhitespaceAndNewlines(fieldText);
}

bool EditNickNameViewController::shouldChangeCharacters(ui::TextField& field, base::Utf16Range range,
                                                        const std::string& replacement) {
    // Only a replacement that is exactly one line break is refused here; a line break inside
    // pasted text is left to the trimming and the pattern check.
    if (replacement == "\n") return false;
    const std::string& text = field.text();
    // The range counts UTF-16 units while the string holds UTF-8 bytes: in "昵称" the second
    // character is the range {1, 1} but bytes 3 to 5.
    auto bytes = base::utf8RangeForUtf16(text, range);
    if (!bytes) return false;
    std::string result = text;
    result.replace(bytes->offset, bytes->length, replacement);
    if (base::utf16Length(result) <= kMaxLength) return true;
    // Too long: the field keeps the first characters that fit, never half of one.
    field.setText(base::cutToUtf16Length(result, kMaxLength));
    // The cut text is already in the field, so the edit is refused; accepting it would apply the
    // replacement a second time. Pasting 5 units after 18 gives 23, and the field keeps 20.
    return false;
}

void EditNickNameViewController::editNickName() {
    view()->endEditing(true);
    if (saving_) return;
    auto field = nickNameTextField.lock();
    // The minimum of four applies after trimming: " ab_1 " is sent as "ab_1", while " abc " fails.
    // A missing field counts as empty and fails too.
    const std::string nickName = nickNameToSend(field ? field->text() : std::string());
    if (!isValid(nickName)) {
        showAlertWithTitle("提示", kInvalidText);
        return;
    }
    saving_ = true;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto screen = [weak] { return std::dynamic_pointer_cast<EditNickNameViewController>(weak.lock()); };
    KVRUserUpdate::send(
        *this, {{"nick_name", nickName}}, KVRUserUpdate::TellMine::Yes,
        [screen] {
            auto self = screen();
            if (!self) return;
            self->showToast(std::string(kSuccessText));
            self->backAction();
        },
        [screen] {
            if (auto self = screen()) self->saving_ = false;
        });
}
