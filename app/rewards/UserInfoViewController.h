#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/kit/KVRUserRecordsScreen.h"
#include "app/rewards/TTBaseSettingTableViewController.h"
#include "platform/media/ImagePicker.h"
#include "platform/ui/TextField.h"

class TTImageArrowCell;
class TTSettingImageArrowItem;
class TTSettingLabelArrowItem;

namespace ui {
class DatePicker;
class Image;
class Toolbar;
class View;
} // namespace ui

// The signed-in user's profile (storyboard "Mine", pushed from the Mine tab's header): avatar, user name,
// nickname, gender, birthday and the bound phone. It reloads the user from the server each time it comes into
// view and rebuilds its rows from the user then held; every change it sends makes the reply's user current.
class UserInfoViewController : public TTBaseSettingTableViewController,
                               public media::ImagePickerDelegate,
                               public ui::TextFieldDelegate,
                               public KVRUserRecordsScreen {
public:
    static constexpr const char* kIdentifier = "UserInfoViewController";
    static constexpr const char* kStoryboardName = "Mine";
    static constexpr const char* kTitle = "个人中心";
    static constexpr const char* kUploadPath = "image/upload";
    static constexpr double kAvatarRowHeight = 75;
    static constexpr double kRowHeight = 45;
    // Gender codes 0 (not set) to 3.
    static constexpr std::array<const char*, 4> genderArray = {"", "男", "女", "保密"};

    std::string typeName() const override { return "UserInfoViewController"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Empties the rows, builds both sections from the current user and reloads the table.
    void refreshTableView();
    // Fetches "user/detail"; a user in the reply becomes current; the rows are rebuilt whatever the answer.
    void loadUser();
    // Sends the birthday ("yyyyMMdd").
    void updateBirthday(const std::string& birthday);
    // Sends the uploaded avatar's address.
    void updateUserAvatar(const std::string& url);
    // The avatar sheet: camera, photo library or cancel.
    void uploadImageArrowItem();
    // Uploads the picture as the new avatar.
    void uploadAvatar(const ui::Image& picture);

    // The birthday picker and its bar.
    void showBirthdayPicker();
    std::shared_ptr<ui::Toolbar> keyboardToolBar(int tag);
    void valueChange();
    void doneClicked();

    // "yyyyMMdd" → "yyyy年M月d日"; nothing when it does not read as a date.
    static std::optional<std::string> birthdayText(const std::string& birthday);

    // --- Table.
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeader(ui::TableView& tableView, int section) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // --- Picker and field delegates.
    void didFinishPickingMedia(media::ImagePicker& picker, const media::ImagePickerInfo& info) override;
    void didCancel(media::ImagePicker& picker) override;
    void textFieldDidBeginEditing(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;

    std::shared_ptr<TTSettingImageArrowItem> avatarItem;
    std::shared_ptr<TTImageArrowCell> avatarCell;
    std::shared_ptr<TTSettingLabelArrowItem> birthdayItem;
    // Made for each birthday edit; the picker is its input view.
    std::shared_ptr<ui::TextField> textField;
    std::shared_ptr<ui::DatePicker> datePicker;

private:
    void addGroup0();
    void addGroup1();
    void bindPhone();
    std::shared_ptr<UserInfoViewController> sharedSelf();

    std::shared_ptr<media::ImagePicker> picker_;
    // The picker and its bar at the bottom of the window while the birthday is edited.
    std::shared_ptr<ui::View> pickerPanel_;
    std::uint64_t loadTag_ = 0;
};
