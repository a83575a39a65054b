/*
 * Runs the form that adds or edits one delivery address. The chosen province, city and district
 * are the shared state: the wheels' row counts and titles, the region text and the save parameters
 * are all derived from them, and each level is looked up inside the one above, so they must be set
 * from the top down. Callers set action and address before the view loads, because viewDidLoad
 * reads them once to fill the fields. Saving goes from manageAddressAcrion through
 * firstFailedCheck and saveParameters to the server, and a good reply may also refresh the default
 * address held by TTAdressTool.
 */
#include "app/account/EditAddressViewController.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "app/account/TTAdressTool.h"
#include "app/api/APIClient.h"
#include "app/api/Response.h"
#include "app/api/records/KVRAddress.h"
#include "app/api/records/KVRArea.h"
#include "app/api/records/KVRCity.h"
#include "app/api/records/KVRDistrict.h"
#include "app/api/records/KVRProvince.h"
#include "app/api/records/KVRRegionTree.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/TTValidator.h"
#include "app/kit/UIViewControllerLoading.h"
#include "platform/base/Utf16Text.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Font.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/Toolbar.h"

namespace {

// Gives the item at an index, or null when the index is negative or past the end. Asking for index
// 0 of an empty list therefore yields null, which the region code uses as "nothing chosen at this
// level".
template <class T>
std::shared_ptr<T> editAddressAt(const std::vector<std::shared_ptr<T>>& list, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
    return list[static_cast<std::size_t>(index)];
}

// std::stoi throws both for text that is not a number and for one too large for int; either case
// becomes row 0. "12" gives 12, and "-1" gives -1, which the caller has to filter out.
int editAddressRow(const std::string& text) {
    try {
        return std::stoi(text);
    } catch (...) {
        return 0;
    }
}

// Lays out one form row: the title takes x 15 to 95 and the input starts right at 95. The input
// keeps 8 points free above and below, so a 50-point row holds a 34-point field and the 80-point
// detail row a 64-point one. acceptsDetailEdit later measures against this frame.
std::shared_ptr<ui::TableViewCell> editAddressFieldRow(const std::string& title, const std::shared_ptr<ui::View>& input,
                                                       double height) {
    auto cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "EditAddressRow");
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    auto label = ui::Label::create({15, 0, 80, 50});
    label->setText(title);
    label->setFont(ui::Font::systemFont(15));
    cell->contentView()->addSubview(label);
    input->setFrame({95, 8, 265, height - 16});
    cell->contentView()->addSubview(input);
    return cell;
}

} // namespace

EditAddressViewController::EditAddressViewController() : TTBaseTableViewController(ui::TableViewStyle::Grouped) {}

// Fetches the shared tree on first use and keeps it in area, which also keeps the returned
// reference valid. If no tree comes back, a static empty area stands in, so callers see empty
// lists instead of null, and the next call tries again.
const KVRArea& EditAddressViewController::regionTree() {
    if (!area) area = KVRRegionTree::shared();
    static const KVRArea empty;
    return area ? *area : empty;
}

std::vector<std::shared_ptr<KVRProvince>> EditAddressViewController::provinces() {
    return regionTree().provinces.value_or(std::vector<std::shared_ptr<KVRProvince>>{});
}

// Reads the current province, so the result changes as soon as province does. With no province, or
// one without a city list, it is empty; districts() depends on city in the same way.
std::vector<std::shared_ptr<KVRCity>> EditAddressViewController::cities() const {
    return province && province->cities ? *province->cities : std::vector<std::shared_ptr<KVRCity>>{};
}

std::vector<std::shared_ptr<KVRDistrict>> EditAddressViewController::districts() const {
    return city && city->districts ? *city->districts : std::vector<std::shared_ptr<KVRDistrict>>{};
}

void EditAddressViewController::viewDidLoad() {
    TTBaseTableViewController::viewDidLoad();
    closeOnUserChange(*this);
    setBackButton();
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
    tableView()->setTableFooterView(ui::View::create());

    auto self = std::static_pointer_cast<EditAddressViewController>(shared_from_this());
    nameTextField = ui::TextField::create();
    nameTextField->setPlaceholder("收货人姓名");
    nameTextField->setAccessibilityIdentifier("nameTextField");
    mobileTextField = ui::TextField::create();
    mobileTextField->setPlaceholder("手机号码");
    mobileTextField->setKeyboardType(ui::KeyboardType::PhonePad);
    mobileTextField->setAccessibilityIdentifier("mobileTextField");
    zipCodeTextField = ui::TextField::create();
    zipCodeTextField->setPlaceholder("邮政编码");
    zipCodeTextField->setKeyboardType(ui::KeyboardType::NumberPad);
    zipCodeTextField->setAccessibilityIdentifier("zipCodeTextField");
    addressTextField = ui::TextField::create();
    addressTextField->setPlaceholder("省、市、区");
    addressTextField->setAccessibilityIdentifier("addressTextField");
    // Of the inputs, just the region field and the detail view report back to this controller; the
    // name, mobile and postcode fields get no delegate here.
    addressTextField->setDelegate(std::weak_ptr<ui::TextFieldDelegate>(self));
    detailAddressTextView = ui::TextView::create();
    detailAddressTextView->setFont(ui::Font::systemFont(15));
    detailAddressTextView->setAccessibilityIdentifier("detailAddressTextView");
    detailAddressTextView->setDelegate(std::weak_ptr<ui::TextViewDelegate>(self));
    // The order is fixed: heightForRow gives the taller height to index 4, the detail row. Moving
    // or inserting a row means changing that index too.
    rows_ = {editAddressFieldRow("收货人", nameTextField, kRowHeight),
             editAddressFieldRow("手机号码", mobileTextField, kRowHeight),
             editAddressFieldRow("邮政编码", zipCodeTextField, kRowHeight),
             editAddressFieldRow("所在地区", addressTextField, kRowHeight),
             editAddressFieldRow("详细地址", detailAddressTextView, kDetailRowHeight)};

    // initArea sets first-row defaults, initRowIndex replaces them when an address is being
    // edited, and only then is the region text built. In another order the field would show a
    // region that is not the one chosen.
    initArea();
    initRowIndex();
    loadAddressTextField();
    // The button's action holds the controller weakly. A strong pointer would form a cycle, since
    // the controller would own the button, the button its action, and the action the controller.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto save = [weak] {
        if (auto strong = std::static_pointer_cast<EditAddressViewController>(weak.lock())) {
            strong->manageAddressAcrion();
        }
    };
    // Any action other than kActionEdit is treated as adding. Editing without an address leaves
    // the fields blank, and saveParameters then sends id "0", as it does for a new address.
    if (action == kActionEdit) {
        setTitle("编辑收货地址");
        setRightButton(save, "完成");
        if (address) {
            nameTextField->setText(address->realName.value_or(""));
            mobileTextField->setText(address->mobile.value_or(""));
            zipCodeTextField->setText(address->zipCode.value_or(""));
            detailAddressTextView->setText(address->detailAddress.value_or(""));
        }
    } else {
        setTitle("新增收货地址");
        setRightButton(save, "添加");
    }
    tableView()->reloadData();
}

void EditAddressViewController::viewWillDisappear(bool animated) {
    TTBaseTableViewController::viewWillDisappear(animated);
    // The wheels live on the window: they leave with the screen.
    if (regionPanel_) {
        regionPanel_->removeFromSuperview();
        regionPanel_.reset();
    }
}

// Each line reads the level set just before it: cities() looks at the new province and districts()
// at the new city. An empty level leaves itself and the levels below it null.
void EditAddressViewController::initArea() {
    province = editAddressAt(provinces(), 0);
    city = editAddressAt(cities(), 0);
    district = editAddressAt(districts(), 0);
}

// Matches the address's stored ids against the tree, one level at a time. A city is searched only
// under the province that was found, and a district only under the found city, so one miss leaves
// the lower levels unfound as well.
void EditAddressViewController::initRowIndex() {
    rowIndex = {"0", "0", "0"};
    if (action != kActionEdit || !address) return;
    const auto allProvinces = provinces();
    std::shared_ptr<KVRProvince> foundProvince;
    std::shared_ptr<KVRCity> foundCity;
    std::shared_ptr<KVRDistrict> foundDistrict;
    std::size_t p = 0, c = 0, d = 0;
    // The loop still increments p after a match, before its condition stops it. A match at index 3
    // ends with p at 4, which is why p - 1 is stored below; c and d work the same way.
    for (p = 0; p < allProvinces.size() && !foundProvince; ++p) {
        if (allProvinces[p]->provinceID == address->proviceID) foundProvince = allProvinces[p];
    }
    if (foundProvince && foundProvince->cities) {
        for (c = 0; c < foundProvince->cities->size() && !foundCity; ++c) {
            if ((*foundProvince->cities)[c]->cityID == address->cityID) foundCity = (*foundProvince->cities)[c];
        }
    }
    if (foundCity && foundCity->districts) {
        for (d = 0; d < foundCity->districts->size() && !foundDistrict; ++d) {
            if ((*foundCity->districts)[d]->districtID == address->districtID) {
                foundDistrict = (*foundCity->districts)[d];
            }
        }
    }
    // Levels that were not found overwrite the defaults from initArea with null, so the field
    // never shows a first-row region that the address does not have.
    province = foundProvince;
    city = foundCity;
    district = foundDistrict;
    // The wheels show what was found; a level missing from the tree (and the levels below it) starts at its
    // first row, so no wheel points at a row other than the choice.
    if (foundProvince) rowIndex[0] = std::to_string(p - 1);
    if (foundCity) rowIndex[1] = std::to_string(c - 1);
    if (foundDistrict) rowIndex[2] = std::to_string(d - 1);
}

// Joins the three names without a separator, and a missing level or name adds nothing. With
// nothing chosen the text is empty, which is what firstFailedCheck looks for.
void EditAddressViewController::loadAddressTextField() {
    addressTextField->setText((province ? province->provinceName.value_or("") : "") +
                              (city ? city->cityName.value_or("") : "") +
                              (district ? district->districtName.value_or("") : ""));
}

// Prepares the wheels just before the region field starts editing. The picker is built anew each
// time, while the toolbar is made once and then stays on the field as its accessory view.
void EditAddressViewController::beginRegionEditing() {
    auto self = std::static_pointer_cast<EditAddressViewController>(shared_from_this());
    pickerView = ui::PickerView::create();
    pickerView->setBackgroundColor(ui::Color::white());
    pickerView->setDataSource(std::weak_ptr<ui::PickerViewDataSource>(self));
    pickerView->setDelegate(std::weak_ptr<ui::PickerViewDelegate>(self));
    addressTextField->setInputView(pickerView);
    if (!addressTextField->inputAccessoryView()) {
        toolbar = ui::Toolbar::create();
        toolbar->setBarStyle(ui::BarStyle::Black);
        toolbar->setTranslucent(true);
        toolbar->sizeToFit();
        std::weak_ptr<ui::ViewController> weak = self;
        // Shared by both toolbar buttons, with the flag deciding whether the region text is
        // rebuilt first. The weak pointer matters because the controller owns the toolbar, which
        // owns these closures.
        auto close = [weak](bool refresh) {
            auto strong = std::static_pointer_cast<EditAddressViewController>(weak.lock());
            if (!strong) return;
            if (refresh) strong->loadAddressTextField();
            strong->addressTextField->resignFirstResponder();
        };
        toolbar->setItems({ui::BarButtonItem::withTitle("取消", ui::BarButtonItemStyle::Done,
                                                        [close](ui::BarButtonItem&) { close(false); }),
                           ui::BarButtonItem::flexibleSpace(),
                           ui::BarButtonItem::withTitle("完成", ui::BarButtonItemStyle::Done,
                                                        [close](ui::BarButtonItem&) { close(true); })});
        addressTextField->setInputAccessoryView(toolbar);
    }
    // A null province means the address's region was not in the tree, or the tree was empty
    // earlier. The defaults are set before any row is selected, so the city and district wheels
    // have lists to draw on. rowIndex is already "0" throughout in that case.
    if (!province) initArea();
    for (int component = 0; component < 3; ++component) {
        const int row = editAddressRow(rowIndex[static_cast<std::size_t>(component)]);
        // Rows past the wheel's end are not selected.
        if (row >= 0 && row < pickerView->numberOfRowsInComponent(component)) {
            pickerView->selectRow(row, component, false);
        }
    }
}

// Runs before textFieldDidBeginEditing, which needs the pickerView and toolbar made here.
bool EditAddressViewController::textFieldShouldBeginEditing(ui::TextField& field) {
    if (&field == addressTextField.get()) beginRegionEditing();
    return true;
}

// Puts the toolbar and wheels on the window, above the controller's own view. The panel is as tall
// as the bar plus the keyboard area and ends at the window's bottom edge, with the bar at y 0 and
// the wheels directly under it. A panel left from an earlier edit is removed first, so two never
// overlap.
void EditAddressViewController::textFieldDidBeginEditing(ui::TextField& field) {
    if (&field != addressTextField.get() || !pickerView) return;
    auto window = view()->window();
    if (!window) return;
    if (regionPanel_) regionPanel_->removeFromSuperview();
    const double width = window->bounds().width();
    const double barHeight = toolbar ? toolbar->frame().height() : 0;
    const double height = barHeight + ui::Keyboard::kHeight;
    regionPanel_ = ui::View::create({0, window->bounds().height() - height, width, height});
    regionPanel_->setAccessibilityIdentifier("regionPanel");
    if (auto accessory = addressTextField->inputAccessoryView()) {
        accessory->setFrame({0, 0, width, barHeight});
        regionPanel_->addSubview(accessory);
    }
    pickerView->setFrame({0, barHeight, width, ui::Keyboard::kHeight});
    regionPanel_->addSubview(pickerView);
    window->addSubview(regionPanel_);
}

// Takes down only the panel. pickerView and toolbar stay referenced: the picker is replaced at the
// next edit and the toolbar is reused.
void EditAddressViewController::textFieldDidEndEditing(ui::TextField& field) {
    if (&field != addressTextField.get() || !regionPanel_) return;
    regionPanel_->removeFromSuperview();
    regionPanel_.reset();
}

bool EditAddressViewController::shouldChangeCharacters(ui::TextField& field, base::Utf16Range,
                                                       const std::string&) {
    // The region is typed through the picker only.
    return &field != addressTextField.get();
}

void EditAddressViewController::textViewDidBeginEditing(ui::TextView& textView) {
    const double bottom = textView.frame().maxY();
    auto root = view();
    // Without a root view the limit equals the view's own bottom, so the branch below does
    // nothing.
    const double limit = root ? root->bounds().height() - 282 : bottom;
    if (bottom > limit) {
        auto frame = textView.frame();
        frame.origin.y -= bottom - limit;
        textView.setFrame(frame);
    }
}

// Decides by measuring the text as it would be after the edit. With a 265-point view the usable
// width is 250, and text exactly that wide is already refused. Suppose lines are 18 points high:
// text measuring 36 counts as two lines and passes, while 54 counts as three and does not.
bool EditAddressViewController::acceptsDetailEdit(const std::string& resultingText,
                                                  const std::string& replacement) const {
    const auto& font = detailAddressTextView->font();
    const double width = detailAddressTextView->frame().width() - 15;
    const double height = detailAddressTextView->frame().height() * 2;
    // A trailing line break opens no line of its own when measured; the typed break is counted below.
    std::string_view measuredText = resultingText;
    if (measuredText.ends_with('\n')) measuredText.remove_suffix(1);
    const ui::Size measured = ui::TextMetrics::boundingSize(measuredText, font, {width, height});
    const double lineHeight = ui::TextMetrics::size("Text", font).height;
    // Guards the division below; a font that reports no height cannot be judged, so the edit is
    // let through.
    if (lineHeight <= 0) return true;
    int lines = static_cast<int>(std::floor(measured.height / lineHeight));
    // Typing a break at the end of a one-line text measures as one line, because the break was
    // stripped, and this makes it two: accepted. After two full lines it makes three: refused.
    if (replacement == "\n") ++lines;
    return lines <= 2 && measured.width < width;
}

// The range counts UTF-16 units but the text is stored as UTF-8, so it is converted before the
// replacement is spliced in. In "中文" the second character is unit 1, length 1, but byte offset 3,
// length 3. A range that does not convert refuses the edit.
bool EditAddressViewController::shouldChangeText(ui::TextView& textView, base::Utf16Range range,
                                                 const std::string& replacement) {
    const std::string& text = textView.text();
    auto bytes = base::utf8RangeForUtf16(text, range);
    if (!bytes) return false;
    std::string result = text;
    result.replace(bytes->offset, bytes->length, replacement);
    return acceptsDetailEdit(result, replacement);
}

// Both ends are inclusive, and the length is in UTF-16 units, so an emoji outside the basic plane
// counts as two.
bool EditAddressViewController::validaString(const std::string& text, std::size_t from, std::size_t to) {
    const std::size_t length = base::utf16Length(text);
    return length >= from && length <= to;
}

// Stops at the first failure, so the user sees one message at a time. A name of 20 units passes
// and 21 fails; a detail of 40 passes and 41 fails. The region is judged by its displayed text,
// which loadAddressTextField builds from the chosen levels.
std::optional<std::string> EditAddressViewController::firstFailedCheck() const {
    const std::string& name = nameTextField->text();
    if (name.empty()) return std::string("收货人姓名不能为空");
    if (base::utf16Length(name) >= 21) return std::string("收货人姓名最多为20字");
    if (!TTValidator::isValidMobileNumber(mobileTextField->text())) return std::string("手机号码输入错误");
    if (addressTextField->text().empty()) return std::string("所在区域不能为空");
    const std::string& detail = detailAddressTextView->text();
    if (detail.empty()) return std::string("具体地址不能为空");
    if (base::utf16Length(detail) >= 41) return std::string("具体地址不能超过40个字符");
    return std::nullopt;
}

// Ids travel as decimal strings. An address id of "0" stands for an address not yet saved, and a
// region level with no choice is sent as an empty string, so every key is present in each request.
base::Json EditAddressViewController::saveParameters() const {
    base::Json parameters = base::Json::object();
    parameters["address_id"] = action == kActionEdit && address ? std::to_string(address->addressID) : "0";
    parameters["real_name"] = nameTextField->text();
    parameters["mobile"] = mobileTextField->text();
    parameters["zip_code"] = zipCodeTextField->text();
    parameters["province"] = province ? std::to_string(province->provinceID) : "";
    parameters["city"] = city ? std::to_string(city->cityID) : "";
    parameters["district"] = district ? std::to_string(district->districtID) : "";
    parameters["address_detail"] = detailAddressTextView->text();
    return parameters;
}

void EditAddressViewController::manageAddressAcrion() {
    view()->endEditing(true);
    if (auto failure = firstFailedCheck()) {
        UIViewControllerLoading::showHUDWithText(*this, *failure);
        return;
    }
    // One save at a time: a second tap is ignored until a reply handler clears the flag. Both
    // handlers must clear it, or the form could never be saved again.
    if (saving_) return;
    saving_ = true;
    showLoadingView();
    // The handlers hold the controller strongly, so it stays alive until the request is finished
    // with them, even if the screen has been closed meanwhile.
    auto self = std::static_pointer_cast<EditAddressViewController>(shared_from_this());
    auto delegate = AppDelegate::appDelegate();
    // Remembers which user started the save. The reply compares it with the current value, so an
    // address saved for one user is not written into the next user's default.
    const std::uint64_t generation = delegate ? delegate->userGeneration() : 0;
    APIClient::sharedClient().request(
        kSavePath, saveParameters(),
        [self, generation](const net::HttpTask*, const base::Json& reply) {
            self->saving_ = false;
            self->hideLoadingView();
            auto response = Response::responseWithDict(reply);
            const std::string message =
                response->message && response->message->is_string() ? response->message->get<std::string>() : "";
            // Any code but 1 is a failure: the message is shown if there is one, and the screen
            // stays open with the entries intact for another try.
            if (response->code != 1) {
                if (!message.empty()) UIViewControllerLoading::showHUDWithText(*self, message);
                return;
            }
            auto app = AppDelegate::appDelegate();
            const bool sameUser = (app ? app->userGeneration() : 0) == generation;
            if (sameUser && response->data && response->data->is_object()) {
                auto saved = KVRAddress::addressWithDict(*response->data);
                auto& tool = TTAdressTool::sharedAdressTool();
                auto current = tool.defaultAddress();
                // Only an address that is already the default is refreshed, so the stored copy
                // does not go stale after an edit. Saving any other address leaves the default
                // alone, and id 0 is never taken as a match.
                if (saved && saved->addressID != 0 && current && current->addressID == saved->addressID) {
                    tool.setDefaultAddress(saved);
                }
            }
            if (!message.empty()) UIViewControllerLoading::showHUDWithText(*self, message);
            self->backAction();
        },
        [self](const net::HttpTask*, const net::HttpError&) {
            self->saving_ = false;
            self->hideLoadingView();
            self->showNetworkNotAvailable();
        });
}

// --- Static table

int EditAddressViewController::numberOfRows(ui::TableView&, int) { return static_cast<int>(rows_.size()); }

// Returns the cells built once in viewDidLoad instead of recycling them, so typed text survives a
// table reload.
std::shared_ptr<ui::TableViewCell> EditAddressViewController::cellForRow(ui::TableView&,
                                                                        const ui::IndexPath& indexPath) {
    return editAddressAt(rows_, indexPath.row);
}

std::optional<double> EditAddressViewController::heightForRow(ui::TableView&, const ui::IndexPath& indexPath) {
    return indexPath.row == 4 ? kDetailRowHeight : kRowHeight;
}

void EditAddressViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) {
    table.deselectRow(indexPath, true);
}

// --- Region picker

int EditAddressViewController::numberOfComponents(ui::PickerView&) { return 3; }

// The counts follow the current choice: wheel 1 lists the cities of the chosen province and wheel
// 2 the districts of the chosen city. That is why changing an upper level must be followed by
// reloading the wheels below it.
int EditAddressViewController::numberOfRows(ui::PickerView&, int component) {
    switch (component) {
    case 0:
        return static_cast<int>(provinces().size());
    case 1:
        return static_cast<int>(cities().size());
    case 2:
        return static_cast<int>(districts().size());
    default:
        return 0;
    }
}

// A row outside the list gives no title at all, while a region that exists without a name gives an
// empty one.
std::optional<std::string> EditAddressViewController::titleForRow(ui::PickerView&, int row, int component) {
    switch (component) {
    case 0:
        if (auto found = editAddressAt(provinces(), row)) return found->provinceName.value_or("");
        break;
    case 1:
        if (auto found = editAddressAt(cities(), row)) return found->cityName.value_or("");
        break;
    case 2:
        if (auto found = editAddressAt(districts(), row)) return found->districtName.value_or("");
        break;
    default:
        break;
    }
    return std::nullopt;
}

// Applies a wheel's new row and resets every level below it. From rows 3, 2, 5, choosing province
// 1 gives 1, 0, 0, while choosing city 4 gives 3, 4, 0. Rows outside the wheel are ignored, so
// rowIndex never receives one.
void EditAddressViewController::didSelectRow(ui::PickerView& picker, int row, int component) {
    if (component < 0 || component > 2 || row < 0 || row >= numberOfRows(picker, component)) return;
    rowIndex[static_cast<std::size_t>(component)] = std::to_string(row);
    if (component == 0) {
        province = editAddressAt(provinces(), row);
        city = editAddressAt(cities(), 0);
        district = editAddressAt(districts(), 0);
        rowIndex[1] = "0";
        rowIndex[2] = "0";
        // The reloads come after the new choice is stored, because the row counts and titles are
        // computed from it. An empty wheel has no row 0, hence the count checks before selecting.
        picker.reloadComponent(1);
        picker.reloadComponent(2);
        if (picker.numberOfRowsInComponent(1) > 0) picker.selectRow(0, 1, true);
        if (picker.numberOfRowsInComponent(2) > 0) picker.selectRow(0, 2, true);
    } else if (component == 1) {
        city = editAddressAt(cities(), row);
        district = editAddressAt(districts(), 0);
        rowIndex[2] = "0";
        picker.reloadComponent(2);
        if (picker.numberOfRowsInComponent(2) > 0) picker.selectRow(0, 2, true);
    } else {
        district = editAddressAt(districts(), row);
    }
    loadAddressTextField();
}

// The three wheels come to 110 + 100 + 110 = 320 points.
double EditAddressViewController::widthForComponent(ui::PickerView&, int component) {
    return component == 1 ? 100 : 110;
}
