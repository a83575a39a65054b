#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/KVRUserRecordsScreen.h"
#include "app/kit/TTBaseTableViewController.h"
#include "platform/base/Json.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

class KVRAddress;
class KVRArea;
class KVRCity;
class KVRDistrict;
class KVRProvince;

namespace ui {
class Toolbar;
}

// Adds (action 2) or edits (action 3) a delivery address (storyboard "Address", identifier
// "EditAddressViewController"): name, mobile, postcode, the region chosen on three wheels from the shipped region
// tree, and the street detail; checks them, saves them on the server and pops.
class EditAddressViewController : public TTBaseTableViewController,
                                  public ui::TextFieldDelegate,
                                  public ui::TextViewDelegate,
                                  public ui::PickerViewDataSource,
                                  public ui::PickerViewDelegate,
                                  public KVRUserRecordsScreen {
public:
    static constexpr int kActionAdd = 2;
    static constexpr int kActionEdit = 3;
    static constexpr const char* kSavePath = "address/save";
    static constexpr double kRowHeight = 50;
    static constexpr double kDetailRowHeight = 80;

    EditAddressViewController();
    std::string typeName() const override { return "EditAddressViewController"; }
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    // The first province, its first city and that city's first district (each nothing when missing).
    void initArea();
    // Looks the edited address up in the tree; a level not found is nothing and its wheel starts at the first row.
    void initRowIndex();
    void loadAddressTextField();
    // Ends editing, runs the checks, and posts the save when they pass.
    void manageAddressAcrion();
    // The text of the first failing check, or nothing.
    std::optional<std::string> firstFailedCheck() const;
    // The "address/save" parameters from the fields and the region choice.
    base::Json saveParameters() const;
    // Whether the text view accepts the edit (the result fits in two lines).
    bool acceptsDetailEdit(const std::string& resultingText, const std::string& replacement) const;
    // Unused by the screen; kept for callers that check a text's length.
    static bool validaString(const std::string& text, std::size_t from, std::size_t to);
    // The picker shown while the region field edits, made anew each time.
    void beginRegionEditing();

    // --- Static table.
    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // --- Region field and detail view.
    bool textFieldShouldBeginEditing(ui::TextField& field) override;
    void textFieldDidBeginEditing(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;
    bool shouldChangeCharacters(ui::TextField& field, base::Utf16Range range, const std::string& replacement) override;
    void textViewDidBeginEditing(ui::TextView& view) override;
    bool shouldChangeText(ui::TextView& view, base::Utf16Range range, const std::string& replacement) override;

    // --- Region picker.
    int numberOfComponents(ui::PickerView& picker) override;
    int numberOfRows(ui::PickerView& picker, int component) override;
    std::optional<std::string> titleForRow(ui::PickerView& picker, int row, int component) override;
    void didSelectRow(ui::PickerView& picker, int row, int component) override;
    double widthForComponent(ui::PickerView& picker, int component) override;

    int action = kActionAdd;
    std::shared_ptr<KVRAddress> address;
    std::shared_ptr<ui::TextField> nameTextField;
    std::shared_ptr<ui::TextField> mobileTextField;
    std::shared_ptr<ui::TextField> zipCodeTextField;
    std::shared_ptr<ui::TextField> addressTextField;
    std::shared_ptr<ui::TextView> detailAddressTextView;
    std::shared_ptr<ui::PickerView> pickerView;
    std::shared_ptr<ui::Toolbar> toolbar;
    std::shared_ptr<const KVRArea> area;
    std::shared_ptr<KVRProvince> province;
    std::shared_ptr<KVRCity> city;
    std::shared_ptr<KVRDistrict> district;
    std::vector<std::string> rowIndex{"0", "0", "0"};

private:
    const KVRArea& regionTree();
    std::vector<std::shared_ptr<KVRProvince>> provinces();
    std::vector<std::shared_ptr<KVRCity>> cities() const;
    std::vector<std::shared_ptr<KVRDistrict>> districts() const;
    std::vector<std::shared_ptr<ui::TableViewCell>> rows_;
    // The wheels and their toolbar at the window's bottom while the region field edits (the keyboard area).
    std::shared_ptr<ui::View> regionPanel_;
    bool saving_ = false;
};
