#pragma once

#include <memory>
#include <string>

#include "app/kit/KVRUserRecordsScreen.h"
#include "app/kit/TTBaseViewController.h"
#include "platform/ui/TextField.h"

// Changes the signed-in user's nickname (storyboard "Mine"): one field, checked and sent with "确定".
class EditNickNameViewController : public TTBaseViewController, public ui::TextFieldDelegate,
                                   public KVRUserRecordsScreen {
public:
    static constexpr const char* kIdentifier = "EditNickNameViewController";
    static constexpr const char* kTitle = "修改昵称";
    // The field takes at most this many UTF-16 units.
    static constexpr std::size_t kMaxLength = 20;
    static constexpr const char* kPattern = "^[0-9a-zA-Z\\u4e00-\\u9fa5_-]{4,}$";
    static constexpr const char* kInvalidText = "昵称格式不匹配";
    static constexpr const char* kSuccessText = "修改昵称成功";

    std::string typeName() const override { return "EditNickNameViewController"; }
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // Shows the current user's nickname.
    void loadNickName();
    // The "确定" button: trims, checks and sends the nickname.
    void editNickName();
    // Four or more digits, Latin letters, CJK ideographs (U+4E00–U+9FA5), underscores or hyphens, nothing else.
    static bool isValid(const std::string& text);
    // The text sent: white space and line breaks trimmed from both ends. Typing keeps the field within kMaxLength; a
    // longer nickname the user already has is sent as it is.
    static std::string nickNameToSend(const std::string& fieldText);

    bool shouldChangeCharacters(ui::TextField& field, base::Utf16Range range, const std::string& replacement) override;

    std::weak_ptr<ui::TextField> nickNameTextField;

private:
    bool saving_ = false;
};
