/*
 * Runs the profile editor, whose rows are built from the current user. Each appearance asks the
 * server for that user, and the answer or the error rebuilds both groups and reloads the table.
 * The avatar goes from action sheet to picker to JPEG upload, and the address that comes back is
 * sent as a profile update. The birthday goes from the wheel into its row's text, and Done reads
 * it back from there. Callbacks hold the screen weakly, and `loadTag_` weeds out late profile
 * answers.
 */
#include "app/rewards/UserInfoViewController.h"

#include <nlohmann/json.hpp>

#include "app/account/KVRLoginMaster.h"
#include "app/account/KVRPhoneNumViewController.h"
#include "app/api/APIClient.h"
#include "app/api/Response.h"
#include "app/api/UIViewControllerHttp.h"
#include "app/api/records/KVRImage.h"
#include "app/api/records/KVRUser.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/TTJpegForUpload.h"
#include "app/kit/TTSettingImageArrowItem.h"
#include "app/kit/TTSettingLabelArrowItem.h"
#include "app/kit/TTSettingLabelItem.h"
#include "app/kit/UIImageExt.h"
#include "app/rewards/EditGenderViewController.h"
#include "app/rewards/EditNickNameViewController.h"
#include "app/rewards/KVRUserUpdate.h"
#include "app/rewards/TTImageArrowCell.h"
#include "app/rewards/TTSettingCell.h"
#include "platform/base/Clock.h"
#include "platform/base/DateFormatter.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Toolbar.h"

namespace {

// The form sent to the server: 7 March 1990 is "19900307".
constexpr const char* kBirthdayWirePattern = "yyyyMMdd";
// The row's form, month and day without leading zeros ("1990年3月7日"); reading it back takes one or two digits.
constexpr const char* kBirthdayRowPattern = "yyyy年M月d日";

std::optional<double> readDate(const std::string& text, const char* pattern) {
    if (text.empty()) return std::nullopt;
    return base::parseDate(text, pattern);
}

} // namespace

std::shared_ptr<UserInfoViewController> UserInfoViewController::sharedSelf() {
    return std::dynamic_pointer_cast<UserInfoViewController>(weak_from_this().lock());
}

// "19900307" becomes "1990年3月7日"; text that does not parse gives nullopt, and the row then stays
// blank.
std::optional<std::string> UserInfoViewController::birthdayText(const std::string& birthday) {
    auto date = readDate(birthday, kBirthdayWirePattern);
    if (!date) return std::nullopt;
    return base::formatDate(*date, kBirthdayRowPattern);
}

void UserInfoViewController::viewDidLoad() {
    TTBaseSettingTableViewController::viewDidLoad();
    closeOnUserChange(*this);
    setBackButton();
    setTitle(kTitle);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
    tableView()->setAccessibilityIdentifier("tableView");
    tableView()->setTableFooterView(ui::View::create());
}

void UserInfoViewController::viewWillAppear(bool animated) {
    TTBaseSettingTableViewController::viewWillAppear(animated);
    // Asked at each appearance, so that the user is fetched again on coming back from the nickname
    // or gender screen. The rows are rebuilt when the request ends, not here.
    loadUser();
}

// --- Rows

void UserInfoViewController::refreshTableView() {
    // The rows are built anew, which also renews `avatarItem` and `birthdayItem`. Code that
    // changes those must take them from the fields, as an older pointer belongs to a row no longer
    // in the table.
    dataList.clear();
    addGroup0();
    addGroup1();
    tableView()->reloadData();
}

void UserInfoViewController::addGroup0() {
    auto user = KVRUserUpdate::currentUser();
    // Without a current user a blank one stands in, so the rows keep their places.
    if (!user) user = std::make_shared<KVRUser>();
    // The screen owns the items and the items own their blocks; a strong pointer in a block would
    // close the cycle and keep the screen alive.
    std::weak_ptr<UserInfoViewController> weak = sharedSelf();

    avatarItem = TTSettingImageArrowItem::itemWithIcon(std::nullopt, "头像", user->headImageUrl, std::nullopt);
    avatarItem->option = [weak] {
        if (auto self = weak.lock()) self->uploadImageArrowItem();
    };
    auto userName = TTSettingItem::itemWithIcon<TTSettingLabelItem>(std::nullopt, "用户名");
    userName->setText(user->mobile.value_or(""));
    auto nickName = TTSettingLabelArrowItem::itemWithIcon(
        std::nullopt, "昵称", user->nickName.value_or(""),
        TTViewControllerClass::of<EditNickNameViewController>(EditNickNameViewController::kIdentifier),
        std::string(kStoryboardName));
    // The number is the index into `genderArray`; one below zero or past the end shows as blank
    // instead of reading outside the array.
    const bool knownGender = user->gender >= 0 && user->gender < static_cast<std::int64_t>(genderArray.size());
    auto gender = TTSettingLabelArrowItem::itemWithIcon(
        std::nullopt, "性别", std::string(knownGender ? genderArray[static_cast<std::size_t>(user->gender)] : ""),
        TTViewControllerClass::of<EditGenderViewController>(EditGenderViewController::kIdentifier),
        std::string(kStoryboardName));
    birthdayItem = TTSettingLabelArrowItem::itemWithIcon(
        std::nullopt, "出生日期", birthdayText(user->birthday.value_or("")).value_or(""), std::nullopt);
    birthdayItem->option = [weak] {
        if (auto self = weak.lock()) self->showBirthdayPicker();
    };

    TTSettingGroup group;
    group.items = {avatarItem, userName, nickName, gender, birthdayItem};
    dataList.push_back(std::move(group));
}

void UserInfoViewController::addGroup1() {
    auto user = KVRUserUpdate::currentUser();
    // A number must be present and not empty to count as bound. bindPhone makes the same test, so
    // the row's text and its tap agree.
    const bool bound = user && user->mobile && !user->mobile->empty();
    std::weak_ptr<UserInfoViewController> weak = sharedSelf();
    auto phone = TTSettingLabelArrowItem::itemWithIcon(std::nullopt, "绑定手机号",
                                                       std::string(bound ? "已绑定" : ""), std::nullopt);
    phone->option = [weak] {
        if (auto self = weak.lock()) self->bindPhone();
    };
    TTSettingGroup group;
    group.items = {phone};
    dataList.push_back(std::move(group));
}

// --- Table

std::shared_ptr<ui::TableViewCell> UserInfoViewController::cellForRow(ui::TableView& table,
                                                                     const ui::IndexPath& indexPath) {
    auto item = itemAt(indexPath);
    if (std::dynamic_pointer_cast<TTSettingLabelArrowItem>(item)) {
        // Built here because cellWithTableView makes default-style cells, without the detail label
        // these rows write into. It is made anew each time, not dequeued.
        auto cell = TTSettingCell::create(ui::TableViewCellStyle::Value1, TTSettingCell::kLabelArrowReuseIdentifier);
        cell->setItem(item);
        return cell;
    }
    if (std::dynamic_pointer_cast<TTSettingImageArrowItem>(item)) {
        // Remembered so that a finished upload can change the picture in place, without a reload.
        avatarCell = TTImageArrowCell::cellFromNib();
        avatarCell->setItem(item);
        return avatarCell;
    }
    // Left for the user-name row, and for a null item when the index is outside the groups.
    auto cell = TTSettingCell::cellWithTableView(table);
    cell->setItem(item);
    return cell;
}

std::optional<double> UserInfoViewController::heightForRow(ui::TableView&, const ui::IndexPath& indexPath) {
    // Tied to position: `avatarItem` must stay the first row of the first group, or another row
    // takes the tall height.
    return indexPath.section == 0 && indexPath.row == 0 ? kAvatarRowHeight : kRowHeight;
}

// Nearly zero rather than zero, as UIKit's grouped tables take zero for the default height.
std::optional<double> UserInfoViewController::heightForHeader(ui::TableView&, int) { return 0.1; }

void UserInfoViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) {
    view()->endEditing(true); // closes an open birthday picker
    TTSettingTapRules rules;
    // The nickname, gender, birthday and phone rows are all label-arrow rows, so this rule
    // concerns their taps.
    rules.followLabelArrowRows = true;
    auto navigation = navigationController();
    TTSettingItem::performTap(itemAt(indexPath), table, indexPath, navigation.get(), rules);
}

// --- The user from the server

void UserInfoViewController::loadUser() {
    // Numbers the requests so that the latest alone counts: if a second load takes tag 2 before
    // the first has answered, the answer with tag 1 no longer matches and is dropped.
    const std::uint64_t tag = ++loadTag_;
    auto delegate = AppDelegate::appDelegate();
    const std::uint64_t generation = delegate ? delegate->userGeneration() : 0;
    std::weak_ptr<UserInfoViewController> weak = sharedSelf();
    UIViewControllerHttp::requestPath(
        *this, KVRUserUpdate::kDetailPath, base::Json::object(),
        [weak, tag, generation](const std::shared_ptr<Response>& response, const base::Json& reply) {
            auto self = weak.lock();
            if (!self || tag != self->loadTag_) return;
            auto app = AppDelegate::appDelegate();
            // A user changed here while the answer was on its way is newer than the answer.
            const bool current = app && app->userGeneration() == generation;
            // A refused or outdated answer leaves the current user alone, but the table is still
            // rebuilt below, since on a first load it has no rows yet.
            if (response->isSuccess() && current) {
                if (const base::Json* data = KVRUserUpdate::userData(reply)) KVRUserUpdate::replaceCurrentUser(*data);
            }
            self->refreshTableView();
        },
        [weak, tag](const net::HttpTask*, const net::HttpError&) {
            auto self = weak.lock();
            if (self && tag == self->loadTag_) self->refreshTableView();
        });
}

void UserInfoViewController::updateBirthday(const std::string& birthday) {
    std::weak_ptr<UserInfoViewController> weak = sharedSelf();
    KVRUserUpdate::send(*this, {{"birthday", birthday}}, KVRUserUpdate::TellMine::No, [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->showToash(std::string("修改生日成功"));
        self->refreshTableView();
    });
}

void UserInfoViewController::updateUserAvatar(const std::string& url) {
    // No callback is needed: uploadAvatar itself updates the row and the user and shows the
    // message.
    KVRUserUpdate::send(*this, {{"avatar", url}}, KVRUserUpdate::TellMine::No, nullptr);
}

// --- Avatar

void UserInfoViewController::uploadImageArrowItem() {
    std::weak_ptr<UserInfoViewController> weak = sharedSelf();
    // Shared by the camera and album actions. It holds the screen weakly, so an action that runs
    // after the screen is gone does nothing.
    auto open = [weak](media::ImagePickerSourceType source) {
        auto self = weak.lock();
        if (!self) return;
        // Checked before a picker is made, as a device without a camera cannot show that source.
        if (source == media::ImagePickerSourceType::Camera &&
            !media::ImagePicker::isSourceTypeAvailable(media::ImagePickerSourceType::Camera)) {
            self->showToash(std::string("相机不可用"));
            return;
        }
        auto picker = media::ImagePicker::create();
        picker->setSourceType(source);
        picker->setAllowsEditing(false);
        picker->view()->setBackgroundColor(ui::Color::fromRGB255(42, 43, 43));
        picker->setDelegate(std::weak_ptr<media::ImagePickerDelegate>(self));
        // Held until one of the two delegate methods closes the picker and drops it.
        self->picker_ = picker;
        auto navigation = self->navigationController();
        if (navigation) navigation->presentViewController(picker, true);
        else self->presentViewController(picker, true);
    };
    auto sheet = ui::AlertController::create("", "", ui::AlertControllerStyle::ActionSheet);
    sheet->addAction(ui::AlertAction::create("拍照", ui::AlertActionStyle::Default, [open](ui::AlertAction&) {
        open(media::ImagePickerSourceType::Camera);
    }));
    sheet->addAction(ui::AlertAction::create("相册", ui::AlertActionStyle::Default, [open](ui::AlertAction&) {
        open(media::ImagePickerSourceType::PhotoLibrary);
    }));
    sheet->addAction(ui::AlertAction::create("取消", ui::AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

void UserInfoViewController::didCancel(media::ImagePicker& picker) {
    // Dismissed first and released after: the field may hold the last pointer to this picker.
    picker.dismissViewController(true);
    picker_.reset();
}

void UserInfoViewController::didFinishPickingMedia(media::ImagePicker& picker, const media::ImagePickerInfo& info) {
    picker.dismissViewController(true);
    picker_.reset();
    if (!info.originalImage) return;
    // The upload takes the result of fixOrientation, not the picker's raw image; a null result
    // ends here quietly.
    auto upright = UIImageExt::fixOrientation(info.originalImage);
    if (upright) uploadAvatar(*upright);
}

void UserInfoViewController::uploadAvatar(const ui::Image& picture) {
    auto encoded = TTJpegForUpload::jpegForUpload(picture);
    // No loading view is up yet, so a picture that cannot be encoded leaves nothing to hide.
    if (!encoded) return;
    showLoadingViewWithMessage(std::string("上传中..."));
    // Behind a shared pointer, so that copies of the part-building lambda share one buffer, which
    // lives as long as any of them.
    auto jpeg = std::make_shared<std::string>(std::move(encoded->data));
    std::weak_ptr<UserInfoViewController> weak = sharedSelf();
    APIClient::sharedClient().requestPath(
        kUploadPath, base::Json::object(),
        [jpeg](std::vector<net::FilePart>& parts) { parts.push_back(net::FilePart{"image", "", "image/jpeg", *jpeg}); },
        [weak](const net::HttpTask*, const base::Json& reply) {
            auto self = weak.lock();
            if (!self) return;
            // Hidden before the reply is checked, so that none of the early returns below leaves
            // the loading view up.
            self->hideLoadingView();
            if (!reply.is_object()) return;
            // Code 1 is success; any other shows the reply's message and changes nothing.
            if (Response::responseWithDict(reply)->code != 1) {
                self->showToash(KVRUserUpdate::message(reply));
                return;
            }
            // A picture without an address is no upload: nothing changes.
            const base::Json* data = base::objectForKeyNotNull(reply, "data");
            auto image = data && data->is_object() ? KVRImage::imageWithDict(*data) : nullptr;
            if (!image || !image->url || image->url->empty()) {
                self->showToash(KVRUserUpdate::message(reply).value_or("上传失败"));
                return;
            }
            // A profile reload asked before this upload answered (the one on coming back from the picker) is older
            // than the new picture: it must neither put the old avatar back on the row nor on the user.
            ++self->loadTag_;
            // The user shows the new picture at once; an update the server refuses leaves it so here until the next
            // reload brings the server's back.
            if (auto user = KVRUserUpdate::currentUser()) user->headImageUrl = *image->url;
            // The row shows the thumbnail; without one it shows the placeholder until the user is reloaded.
            const std::string thumb = image->thumb.value_or("");
            // Both are needed: the item feeds the cell the next time the table draws it, and the
            // cell shows the picture now, as no reload follows.
            if (self->avatarItem) self->avatarItem->detailImageURL = thumb;
            if (self->avatarCell) self->avatarCell->setImageWithUrl(thumb);
            // The profile gets the full address; the thumbnail serves the row alone.
            self->updateUserAvatar(*image->url);
            base::NotificationCenter::defaultCenter().post(KVRLoginMaster::kMineLoadViewInfoNotification);
            self->showToash(std::string("上传成功"));
        },
        [weak](const net::HttpTask*, const net::HttpError&) {
            auto self = weak.lock();
            if (!self) return;
            self->hideLoadingView();
            self->showNetworkNotAvailable();
        });
}

// --- Birthday

void UserInfoViewController::showBirthdayPicker() {
    auto self = sharedSelf();
    // `birthdayItem` exists once the rows have been built; without it there is no start date and
    // no place to keep the choice.
    if (!self || !birthdayItem) return;
    // The field is there to be first responder, with the wheel as its input view; the chosen date
    // goes into the row, not into the field.
    textField = ui::TextField::create();
    textField->setAccessibilityIdentifier("birthdayTextField");
    textField->setDelegate(std::weak_ptr<ui::TextFieldDelegate>(self));

    datePicker = ui::DatePicker::create();
    datePicker->setAccessibilityIdentifier("datePicker");
    datePicker->setBackgroundColor(ui::Color::white());
    datePicker->setMode(ui::DatePickerMode::Date);
    datePicker->setLocale("zh");
    const double now = base::Clock::current().now();
    datePicker->setMaximumDate(now);
    // The wheel opens on the row's date, or on today when the row is blank or unreadable. A blank
    // row stays blank until the wheel is turned.
    datePicker->setDate(readDate(birthdayItem->detailTitle.value_or(""), kBirthdayRowPattern).value_or(now));
    std::weak_ptr<UserInfoViewController> weak = self;
    datePicker->addAction(ui::ControlEvent::ValueChanged, [weak](ui::Control&) {
        if (auto screen = weak.lock()) screen->valueChange();
    });
    textField->setInputView(datePicker);
    if (!textField->inputAccessoryView()) textField->setInputAccessoryView(keyboardToolBar(0));
    view()->addSubview(textField);
    // Must come last: textFieldDidBeginEditing relies on the delegate, the wheel, the toolbar and
    // the field's place in the view being set.
    textField->becomeFirstResponder();
}

std::shared_ptr<ui::Toolbar> UserInfoViewController::keyboardToolBar(int tag) {
    auto bar = ui::Toolbar::create();
    bar->setBarStyle(ui::BarStyle::Black);
    bar->setTranslucent(true);
    bar->sizeToFit();
    std::weak_ptr<UserInfoViewController> weak = sharedSelf();
    auto done = ui::BarButtonItem::withTitle("完成", ui::BarButtonItemStyle::Done, [weak](ui::BarButtonItem&) {
        if (auto self = weak.lock()) self->doneClicked();
    });
    done->setTag(tag);
    bar->setItems({ui::BarButtonItem::flexibleSpace(), done});
    return bar;
}

void UserInfoViewController::valueChange() {
    if (!birthdayItem || !datePicker) return;
    // The row's text is where the choice is kept until Done; nothing is sent while the wheel
    // turns.
    birthdayItem->detailTitle = base::formatDate(datePicker->date(), kBirthdayRowPattern);
    tableView()->reloadData();
}

void UserInfoViewController::doneClicked() {
    // Ends the field's editing, which takes the panel down through textFieldDidEndEditing.
    view()->endEditing(true);
    // Without a stored birthday and an untouched wheel there is no date to send.
    auto date = birthdayItem ? readDate(birthdayItem->detailTitle.value_or(""), kBirthdayRowPattern) : std::nullopt;
    if (!date) return;
    // Turned from the row's form into the server's: "1990年3月7日" is sent as "19900307".
    updateBirthday(base::formatDate(*date, kBirthdayWirePattern));
}

void UserInfoViewController::textFieldDidBeginEditing(ui::TextField& field) {
    if (&field != textField.get() || !datePicker) return;
    auto window = view()->window();
    if (!window) return;
    // A panel left from an earlier editing goes first, or two would lie over each other.
    if (pickerPanel_) pickerPanel_->removeFromSuperview();
    const double width = window->bounds().width();
    auto accessory = field.inputAccessoryView();
    const double barHeight = accessory ? accessory->frame().height() : 0;
    // Toolbar and wheel are stacked at the window's bottom: if the bar were 44 high and the
    // keyboard 216, the panel would be 260 high and start at y 407 in a window of 667.
    const double height = barHeight + ui::Keyboard::kHeight;
    pickerPanel_ = ui::View::create({0, window->bounds().height() - height, width, height});
    pickerPanel_->setAccessibilityIdentifier("birthdayPanel");
    if (accessory) {
        accessory->setFrame({0, 0, width, barHeight});
        pickerPanel_->addSubview(accessory);
    }
    datePicker->setFrame({0, barHeight, width, ui::Keyboard::kHeight});
    pickerPanel_->addSubview(datePicker);
    // Added to the window, not to the screen's view, so it keeps to the window's bottom edge
    // however the table scrolls.
    window->addSubview(pickerPanel_);
}

void UserInfoViewController::textFieldDidEndEditing(ui::TextField& field) {
    if (&field != textField.get() || !pickerPanel_) return;
    pickerPanel_->removeFromSuperview();
    pickerPanel_.reset();
}

// --- Phone

void UserInfoViewController::bindPhone() {
    auto self = sharedSelf();
    if (!self) return;
    auto user = KVRUserUpdate::currentUser();
    if (user && user->mobile && !user->mobile->empty()) {
        presentViewController(std::make_shared<KVRPhoneNumViewController>(), true);
        return;
    }
    std::weak_ptr<UserInfoViewController> weak = self;
    // The callback may come after the screen has closed, hence the weak pointer; a false result
    // changes nothing here.
    KVRLoginMaster::bingdingPhoneNumWithCurrentVC(self, [weak](bool isLogin) {
        auto screen = weak.lock();
        if (screen && isLogin) screen->tableView()->reloadData();
    });
}
