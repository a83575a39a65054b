#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/KVRUserRecordsScreen.h"
#include "app/kit/TTBaseViewController.h"
#include "platform/media/ImagePicker.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/TextField.h"

class KVROptometry;
class KVROptometryAlertView;
class KVRAddAlertView;

// The prescription editor: a new record, or a copy of one of the list's records. The seven values are picked on a
// wheel panel, a photo of the paper prescription is uploaded at once, and saving asks for the name in a popup and
// sends the record with "optometry/add_new". Leaving always asks first.
class AddOptometryListViewController : public TTBaseViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate,
                                       public ui::TextFieldDelegate,
                                       public media::ImagePickerDelegate,
                                       public KVRUserRecordsScreen {
public:
    static constexpr const char* kIdentifier = "AddOptometryListViewController";
    static constexpr const char* kSavePath = "optometry/add_new";
    static constexpr const char* kUploadPath = "image/upload";
    static constexpr const char* kChoosePD = "请选择";
    static constexpr const char* kLeaveTitle = "您正在填写的验光单尚未保存，是否返回填写界面保存？";
    static constexpr std::size_t kNameLimit = 10;
    static constexpr double kWheelRowHeight = 44;
    static constexpr double kPanelHeight = 184;
    static constexpr double kPopDelay = 1.0;

    // Set by the opener before the view loads. In edit mode `optometry` is the list's copy of the record.
    bool isEditState = false;
    std::shared_ptr<KVROptometry> optometry;
    std::string imageUrl;
    // Called with the saved record after "保存成功", so the list can take it over.
    std::function<void(const KVROptometry& saved)> savedBlock;

    AddOptometryListViewController();
    ~AddOptometryListViewController() override;
    std::string typeName() const override { return "AddOptometryListViewController"; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // --- Form and wheel.
    void setupUI();
    void showTableView(int tag);
    void clickSaveButton();
    void tapClicked();
    // The value of the row the wheel shows as picked (what a sphere or cylinder wheel applies on confirm).
    const std::optional<double>& pendingValue() const { return pendingValue_; }
    int currentTag() const { return currentTag_; }

    // --- Photo.
    void inputPhotoMethod();
    void didFinishPickingMedia(media::ImagePicker& picker, const media::ImagePickerInfo& info) override;
    void didCancel(media::ImagePicker& picker) override;
    void uploadImage(const ui::Image& image);

    // --- Save and leave.
    void confirmAction();
    void addOptometryMethod();
    void backAction() override;

    // --- Name field.
    bool textFieldShouldReturn(ui::TextField& field) override;
    bool shouldChangeCharacters(ui::TextField& field, base::Utf16Range range, const std::string& replacement) override;
    void textFieldDidEndEditing(ui::TextField& field) override;
    // Whether a change is allowed by the name rules (keyboard language, then the first one- or three-byte
    // character of the name and the position of the change).
    static bool nameAllowsChange(const std::string& name, base::Utf16Range range,
                                 const std::optional<std::string>& keyboardLanguage, bool typing);

    // --- Wheel table.
    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    // A touch on the form ends editing.
    void touchesBegan(const std::vector<ui::Touch>& touches, const ui::Event& event) override;

    // --- Views (accessibility identifiers are these names).
    const std::shared_ptr<ui::View>& contentTableView() const { return contentTableView_; }
    const std::shared_ptr<ui::TableView>& categoryTableView() const { return categoryTableView_; }
    const std::shared_ptr<ui::Label>& defaultLabel() const { return defaultLabel_; }
    const std::shared_ptr<ui::View>& mengBanView() const { return mengBanView_; }
    const std::shared_ptr<ui::View>& mengBanSpaceView() const { return mengBanSpaceView_; }
    const std::shared_ptr<ui::View>& optometryView() const { return optometryView_; }
    const std::shared_ptr<ui::ImageView>& optometryImage() const { return optometryImage_; }
    const std::shared_ptr<ui::TextField>& nickTextField() const { return nickTextField_; }
    std::shared_ptr<ui::Label> valueLabel(const std::string& name) const;
    std::shared_ptr<ui::Button> valueRow(int tag) const;
    const std::shared_ptr<ui::Button>& confirmButton() const { return confirmButton_; }

private:
    void buildForm();
    void buildWheel();
    void initTextNickField();
    void setupConfirmItem();
    void scrollWheelTo(int row);
    int topRow() const;

    std::shared_ptr<ui::View> formView_;
    std::vector<std::shared_ptr<ui::Button>> valueRows_;
    std::vector<std::pair<std::string, std::shared_ptr<ui::Label>>> labels_;
    std::shared_ptr<ui::View> contentTableView_;
    std::shared_ptr<ui::TableView> categoryTableView_;
    std::shared_ptr<ui::Label> defaultLabel_;
    std::shared_ptr<ui::View> mengBanView_;
    std::shared_ptr<ui::View> mengBanSpaceView_;
    std::shared_ptr<ui::View> optometryView_;
    std::shared_ptr<ui::ImageView> optometryImage_;
    std::shared_ptr<ui::TextField> nickTextField_;
    std::shared_ptr<ui::Button> confirmButton_;
    std::shared_ptr<media::ImagePicker> picker_;

    int currentTag_ = 0;
    std::optional<double> pendingValue_;
    bool followingWheel_ = true;
    bool saving_ = false;
};
