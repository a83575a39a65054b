// The new-prescription form of the lens-with-prescription chooser: value lists, the myopia / plain-glass switch,
// the name field and the save request.
#include "app/product/GlassSelectedViewController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/account/KVRLoginMaster.h"
#include "app/api/KvrApi.h"
#include "app/api/records/KVROptometry.h"
#include "app/kit/UIColorHelp.h"
#include "app/kit/UIViewControllerLoading.h"
#include "app/product/CheckButton.h"
#include "app/product/OptometryValueList.h"
#include "app/product/OptometryValueTexts.h"
#include "platform/base/Utf16Text.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

namespace {

// Shared look for the form's captions and values: centred, dark text that differs only in frame
// and size.
std::shared_ptr<ui::Label> formTextLabel(const ui::Rect& frame, const std::string& text, double size) {
    auto label = ui::Label::create(frame);
    label->setText(text);
    label->setFont(ui::Font::systemFont(size));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setTextColor(UIColorHelp::colorFromHexString("#383831"));
    return label;
}

} // namespace

// Expects addOptometryView_ to exist already. Run it once per controller: labels are appended to
// formLabels_, and formLabel returns the first match, so a second run would leave the lookups on
// the old labels.
void GlassSelectedViewController::buildForm() {
    const double W = ui::Screen::main().size().width;
    auto& form = addOptometryView_;
    // The controller owns these controls, and the controls own their handlers. A strong pointer in
    // a handler would close that circle and keep the screen alive, so each handler locks a weak
    // one and does nothing once the screen is gone.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();

    optometryTextField_ = ui::TextField::create({10, 8, W - 150, 36});
    optometryTextField_->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    optometryTextField_->setPlaceholder("请输入验光单名称");
    optometryTextField_->setAccessibilityIdentifier("optometryTextField");
    optometryTextField_->setReturnKeyType(ui::ReturnKeyType::Done);
    if (auto self = std::dynamic_pointer_cast<GlassSelectedViewController>(weak.lock())) {
        optometryTextField_->setDelegate(std::weak_ptr<ui::TextFieldDelegate>(self));
    }
    optometryTextField_->addAction(ui::ControlEvent::EditingChanged, [weak](ui::Control& control) {
        auto self = std::dynamic_pointer_cast<GlassSelectedViewController>(weak.lock());
        if (auto* field = dynamic_cast<ui::TextField*>(&control); self && field) self->textFieldDidChange(*field);
    });
    form->addSubview(optometryTextField_);

    myopiaCheckButton_ = CheckButton::create();
    myopiaCheckButton_->setFrame({W - 130, 12, 55, 28});
    myopiaCheckButton_->setAccessibilityIdentifier("myopiaCheckButton");
    plainCheckButton_ = CheckButton::create();
    plainCheckButton_->setFrame({W - 65, 12, 55, 28});
    plainCheckButton_->setAccessibilityIdentifier("plainCheckButton");
    form->addSubview(myopiaCheckButton_);
    form->addSubview(plainCheckButton_);

    // The width without its 10-point margins is split into a caption column and one column per
    // eye. At W = 320 each is 100 wide, so the right eye starts at x = 110 and the left eye at
    // 210.
    const double column = (W - 20) / 3;
    form->addSubview(formTextLabel({10 + column, 50, column, 22}, "右眼(OD)", 13));
    form->addSubview(formTextLabel({10 + 2 * column, 50, column, 22}, "左眼(OS)", 13));
    struct Row {
        const char* title;
        int rightTag, leftTag;
        const char *right, *rightDetail, *left, *leftDetail;
    };
    // Each row pairs an odd tag for the right eye with the next even tag for the left. These tags
    // must agree with the ones OptometryValueList works with, because the same number is passed
    // there. The axis rows have no detail line, hence the null names.
    const Row rows[] = {
        {"球镜(S)", 1, 2, "rightDegreeLabel", "rightDegreeDetailLabel", "leftDegreeLabel", "leftDegreeDetailLabel"},
        {"柱镜(C)", 3, 4, "rightAstigmatismLabel", "rightAstigmatismDetailLabel", "leftAstigmatismLabel",
         "leftAstigmatismDetailLabel"},
        {"轴位(A)", 5, 6, "rightAxialLabel", nullptr, "leftAxialLabel", nullptr},
    };
    // Eight slots let tags 1 to 7 be used as indexes without an offset.
    valueControls_.assign(8, nullptr);
    // Captures by reference, which is fine only because it is called before buildForm returns. The
    // tap handler inside it lives longer and therefore copies the weak pointer and the tag.
    auto addControl = [&](int tag, const ui::Rect& frame, const char* value, const char* detail) {
        auto control = ui::Button::create(ui::ButtonType::Custom, frame);
        control->setTag(tag);
        control->setAccessibilityIdentifier("valueControl" + std::to_string(tag));
        control->setBorderWidth(0.5);
        control->setBorderColor(UIColorHelp::colorFromHexString("#e9e9e9"));
        control->addAction(ui::ControlEvent::TouchUpInside, [weak, tag](ui::Control&) {
            if (auto self = std::dynamic_pointer_cast<GlassSelectedViewController>(weak.lock())) self->showTableView(tag);
        });
        // With a detail line the value takes the band from 4 to 26 and the detail the one from 26
        // to 44 of a 48-point control; without one the value fills the whole height.
        auto valueLabel = formTextLabel({0, detail ? 4.0 : 0.0, frame.width(), detail ? 22.0 : frame.height()}, "", 14);
        valueLabel->setAccessibilityIdentifier(value);
        // The label covers the button, so it must not take touches itself, or taps on the number
        // would not open the list.
        valueLabel->setUserInteractionEnabled(false);
        control->addSubview(valueLabel);
        formLabels_.emplace_back(value, valueLabel);
        if (detail) {
            auto detailLabel = formTextLabel({0, 26, frame.width(), 18}, "", 10);
            detailLabel->setAccessibilityIdentifier(detail);
            detailLabel->setUserInteractionEnabled(false);
            control->addSubview(detailLabel);
            formLabels_.emplace_back(detail, detailLabel);
        }
        form->addSubview(control);
        valueControls_[static_cast<std::size_t>(tag)] = control;
    };
    // Running top edge: the three rows land at 74, 126 and 178, the distance row at 230 and the
    // save button at 282.
    double y = 74;
    for (const auto& row : rows) {
        form->addSubview(formTextLabel({10, y, column, 48}, row.title, 13));
        addControl(row.rightTag, {10 + column, y, column, 48}, row.right, row.rightDetail);
        addControl(row.leftTag, {10 + 2 * column, y, column, 48}, row.left, row.leftDetail);
        y += 52;
    }
    form->addSubview(formTextLabel({10, y, column, 40}, "瞳距(PD)", 13));
    // The distance is one value for both eyes, so its control spans both eye columns.
    addControl(7, {10 + column, y, 2 * column, 40}, "pdLabel", nullptr);
    y += 52;

    sureAddOptometryButton_ = ui::Button::create(ui::ButtonType::Custom, {20, y, W - 40, 40});
    sureAddOptometryButton_->setTitle(std::string("保存验光单"));
    sureAddOptometryButton_->setTitleColor(ui::Color::white());
    sureAddOptometryButton_->setBackgroundColor(UIColorHelp::colorFromHexString("#fc6262"));
    sureAddOptometryButton_->setCornerRadius(5);
    sureAddOptometryButton_->setClipsToBounds(true);
    sureAddOptometryButton_->setAccessibilityIdentifier("sureAddOptometryButton");
    sureAddOptometryButton_->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<GlassSelectedViewController>(weak.lock())) {
            self->sureOptometryButtonClicked();
        }
    });
    form->addSubview(sureAddOptometryButton_);
    // Only the vertical position set earlier is kept. The height follows from the rows: 282 + 56 =
    // 338, which leaves 16 points below the 40-point save button.
    form->setFrame({0, form->frame().y(), W, y + 56});
}

std::shared_ptr<ui::Button> GlassSelectedViewController::valueControl(int tag) const {
    // The size check also covers the time before buildForm, when the vector is empty.
    if (tag < 1 || tag >= static_cast<int>(valueControls_.size())) return nullptr;
    return valueControls_[static_cast<std::size_t>(tag)];
}

std::shared_ptr<ui::Label> GlassSelectedViewController::formLabel(const std::string& name) const {
    for (const auto& [key, label] : formLabels_) {
        if (key == name) return label;
    }
    return nullptr;
}

// Sets both buttons together so that exactly one of the two is selected.
void GlassSelectedViewController::setMyopia(bool myopia) {
    myopiaCheckButton_->p_setSelected(myopia);
    plainCheckButton_->p_setSelected(!myopia);
}

// Starts the form afresh with a new draft, the myopia choice, zeroed values and a proposed name.
// weak_from_this yields a usable pointer only when a shared_ptr already owns the controller, so
// this cannot be done from the constructor.
void GlassSelectedViewController::p_initAddOptometryView() {
    currentTag_ = 0;
    optometry_ = std::make_shared<KVROptometry>();
    isOptometryEditable_ = true;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    myopiaCheckButton_->p_initWithFrame(myopiaCheckButton_->frame(), "近视", [weak](ui::Button&) {
        auto self = std::dynamic_pointer_cast<GlassSelectedViewController>(weak.lock());
        if (!self) return;
        // Values are cleared only on a real switch from plain glass. A tap on myopia when it is
        // already chosen just keeps it selected and leaves the entered values alone.
        if (self->plainCheckButton_->p_isSelected()) {
            self->setMyopia(true);
            self->p_clearOptometryInfo();
        } else {
            self->myopiaCheckButton_->p_setSelected(true);
        }
        self->isOptometryEditable_ = true;
    });
    plainCheckButton_->p_initWithFrame(plainCheckButton_->frame(), "平光", [weak](ui::Button&) {
        auto self = std::dynamic_pointer_cast<GlassSelectedViewController>(weak.lock());
        if (!self) return;
        self->setMyopia(false);
        self->p_clearOptometryInfo();
        // Plain glass has no powers to enter, so the values are zeroed and the value lists are
        // locked until myopia is chosen.
        self->isOptometryEditable_ = false;
    });
    setMyopia(true);
    p_clearOptometryInfo();
    // Must come after p_clearOptometryInfo, which writes this label too through setupOptometryUI.
    // The prompt makes p_requestAddOptometry demand a distance before a typed save.
    formLabel("pdLabel")->setText(kChoosePD);
    p_namedForTextField();
}

// Zeroes the measurements only; the draft's name, picture and id are left as they are. The labels
// are redrawn at once so that the form and the draft agree.
void GlassSelectedViewController::p_clearOptometryInfo() {
    if (optometry_) {
        optometry_->leftDegree = optometry_->rightDegree = 0;
        optometry_->leftAstigmatism = optometry_->rightAstigmatism = 0;
        optometry_->leftAxial = optometry_->rightAxial = 0;
        optometry_->pd = 0;
    }
    setupOptometryUI();
}

// Redraws all value labels from the draft, so callers change the draft first and then call this.
// The labels are used without null checks, so buildForm must have run by the time a draft exists.
void GlassSelectedViewController::setupOptometryUI() {
    if (!optometry_) return;
    const auto& r = *optometry_;
    formLabel("leftDegreeLabel")->setText(OptometryValueTexts::symbolsDouble(r.leftDegree));
    formLabel("rightDegreeLabel")->setText(OptometryValueTexts::symbolsDouble(r.rightDegree));
    formLabel("leftDegreeDetailLabel")->setText(OptometryValueTexts::formatTheDegree(r.leftDegree));
    formLabel("rightDegreeDetailLabel")->setText(OptometryValueTexts::formatTheDegree(r.rightDegree));
    formLabel("leftAstigmatismLabel")->setText(OptometryValueTexts::symbolsDouble(r.leftAstigmatism));
    formLabel("rightAstigmatismLabel")->setText(OptometryValueTexts::symbolsDouble(r.rightAstigmatism));
    formLabel("leftAstigmatismDetailLabel")->setText(OptometryValueTexts::formatTheAstigmatism(r.leftAstigmatism));
    formLabel("rightAstigmatismDetailLabel")->setText(OptometryValueTexts::formatTheAstigmatism(r.rightAstigmatism));
    formLabel("leftAxialLabel")->setText(OptometryValueTexts::axisText(r.leftAxial));
    formLabel("rightAxialLabel")->setText(OptometryValueTexts::axisText(r.rightAxial));
    formLabel("pdLabel")->setText(OptometryValueTexts::pdText(r.pd));
}

void GlassSelectedViewController::p_namedForTextField() {
    // The number is the count of listed prescriptions plus one: an empty list gives 验光单1, three
    // entries give 验光单4.
    const std::string name = "验光单" + std::to_string(optometryArray_->size() + 1);
    // With a photo address set, the proposed name replaces even a typed one; otherwise it only
    // fills an empty field and respects what the user wrote.
    if (base::utf16Length(optometryImageString_) >= 8 || optometryTextField_->text().empty()) {
        optometryTextField_->setText(name);
    }
}

void GlassSelectedViewController::addOptometryButtonClicked() {
    // A new typed prescription: the address of an earlier photo must not turn it into a photo record.
    optometryImageString_.clear();
    // The form replaces the choice of a card, so the chosen one is dropped before the confirm
    // button's state is worked out again.
    optometryIndexPath_.reset();
    p_updateSureButtonState();
    // Emptied first because p_namedForTextField leaves a non-empty field alone when there is no
    // photo, and the previous name would stay.
    optometryTextField_->setText("");
    p_namedForTextField();
    p_clearOptometryInfo();
    p_refreshUIIsAddOptometryView(true);
}

// --- Value list.

bool GlassSelectedViewController::isValueListOpen() const {
    // All three conditions matter: the table is kept after closing, so its mere existence does not
    // mean that it is on screen.
    return categoryTableView_ && categoryTableView_->alpha() != 0 && categoryTableView_->superview();
}

void GlassSelectedViewController::showTableView(int tag) {
    if (!isOptometryEditable_ || !optometry_) return;
    // Ignores a second tap on the field whose list is already showing. The open check is needed
    // because didSelectRow leaves currentTag_ set, and the same field must be able to open again.
    if (tag == currentTag_ && isValueListOpen()) return;
    auto control = valueControl(tag);
    if (!categoryTableView_) {
        // 60 points wider than the control: a 100-point eye column gives a list 160 wide. The 100
        // stands in when the tag has no control.
        const double width = (control ? control->frame().width() : 100) + 60;
        categoryTableView_ = ui::TableView::create({0, 0, width, 380});
        categoryTableView_->setBackgroundColor(ui::Color::white());
        categoryTableView_->setCornerRadius(5);
        categoryTableView_->setClipsToBounds(true);
        categoryTableView_->setBorderWidth(1);
        categoryTableView_->setBorderColor(UIColorHelp::colorFromHexString("#e9e9e9"));
        categoryTableView_->setTableFooterView(ui::View::create());
        categoryTableView_->setBounces(false);
        categoryTableView_->setAccessibilityIdentifier("categoryTableView");
        if (auto self = std::dynamic_pointer_cast<GlassSelectedViewController>(weak_from_this().lock())) {
            categoryTableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
            categoryTableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
        }
    }
    // A clear button laid under the list catches taps elsewhere in the content and closes the
    // list. It is made once and reused.
    if (!maskButton_) {
        maskButton_ = ui::Button::create(ui::ButtonType::Custom);
        maskButton_->setBackgroundColor(ui::Color::clear());
        maskButton_->setAccessibilityIdentifier("maskButton");
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        maskButton_->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
            if (auto self = std::dynamic_pointer_cast<GlassSelectedViewController>(weak.lock())) self->maskButtonClicked();
        });
    }
    // Set before reloadData, since the row count and the row texts are looked up by this tag.
    currentTag_ = tag;
    categoryTableView_->setAlpha(0);
    // The table is shared, so a scroll position left by the previous field is reset; the lists
    // that are not scrolled further down open at their top this way.
    categoryTableView_->setContentOffset({0, 0}, false);
    categoryTableView_->reloadData();
    // Placed beside the control, kept below the title bar.
    const ui::Size listSize{categoryTableView_->bounds().width(), categoryTableView_->bounds().height()};
    // The control's centre is given in its superview's coordinates, while the list is added to the
    // screen's view, so it has to be converted; this also takes account of how far the form is
    // scrolled.
    ui::Point centre = control ? control->superview()->convertPointTo(control->center(), view().get()) : ui::Point{0, 0};
    const double x = centre.x - listSize.width / 2 - 60;
    const double top = centre.y - listSize.height / 2;
    // The list is centred vertically on the control but starts no higher than 64. For a centre at
    // y = 200 and a height of 380 the top would be 10, so 64 is used; a centre at 300 gives 110.
    categoryTableView_->setFrame({x, top < 64 ? 64.0 : top, listSize.width, listSize.height});
    // Show: the mask over the scroll view's content, scrolling locked, the list above it.
    const double W = ui::Screen::main().size().width;
    const double H = ui::Screen::main().size().height;
    maskButton_->setFrame({0, howToFillOPtometryView_->frame().y(), W, H - titleView_->frame().height()});
    scrollView_->addSubview(maskButton_);
    // The list sits in the screen's view, not in the scroll view, so scrolling would move the form
    // away from under it. hideValueList unlocks it again.
    scrollView_->setScrollEnabled(false);
    view()->addSubview(categoryTableView_);
    auto list = categoryTableView_;
    ui::View::animate(0.25, [list] { list->setAlpha(1); });
    // The powers open with the zero row in the middle; the axes and the distance at their first row.
    if (OptometryValueList::isPower(tag)) {
        // Has to come after reloadData, because the zero row must exist in the new list before the
        // table can scroll to it.
        categoryTableView_->scrollToRow({0, OptometryValueList::kZeroRow}, ui::TableViewScrollPosition::Middle, false);
    }
}

// Undoes what showTableView set up: the list and the mask leave their parents and scrolling is
// allowed again. Before the first list was made there is nothing to undo, and calling it twice
// does no harm.
void GlassSelectedViewController::hideValueList() {
    if (!categoryTableView_) return;
    categoryTableView_->setAlpha(0);
    categoryTableView_->removeFromSuperview();
    scrollView_->setScrollEnabled(true);
    if (maskButton_) maskButton_->removeFromSuperview();
}

void GlassSelectedViewController::maskButtonClicked() {
    hideValueList();
    currentTag_ = 0;
}

// One table serves seven lists, and the current tag alone decides which one it shows.
int GlassSelectedViewController::numberOfRows(ui::TableView&, int) { return OptometryValueList::rowCount(currentTag_); }

std::optional<double> GlassSelectedViewController::heightForRow(ui::TableView&, const ui::IndexPath&) { return 44; }

std::shared_ptr<ui::TableViewCell> GlassSelectedViewController::cellForRow(ui::TableView& table,
                                                                           const ui::IndexPath& indexPath) {
    // Cells are reused across fields as well as rows, so the text is set on each call and not just
    // when a cell is created.
    auto cell = table.dequeueReusableCell("cell");
    if (!cell) cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "cell");
    cell->setBackgroundColor(ui::Color::white());
    cell->textLabel()->setTextAlignment(ui::TextAlignment::Center);
    cell->textLabel()->setTextColor(UIColorHelp::colorFromHexString("#383831"));
    cell->textLabel()->setFont(ui::Font::systemFont(13));
    cell->textLabel()->setText(OptometryValueList::rowText(currentTag_, indexPath.row));
    return cell;
}

void GlassSelectedViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) {
    // A row without a value changes nothing in the draft, yet the list still closes.
    auto value = OptometryValueList::rowValue(currentTag_, indexPath.row);
    if (value && optometry_) {
        OptometryValueList::apply(currentTag_, *value, *optometry_);
        // Picking a value means typing: a photo whose save failed is not sent again in place of these values.
        optometryImageString_.clear();
    }
    // Closing keeps currentTag_, but the value has already been applied by then, so the order of
    // these two steps does not affect the draft.
    hideValueList();
    setupOptometryUI();
    table.deselectRow(indexPath, true);
}

// Closes the list through the same path as a tap on the mask, which also resets currentTag_, and
// then puts the keyboard away.
void GlassSelectedViewController::touchesBegan(const std::vector<ui::Touch>&, const ui::Event&) {
    maskButtonClicked();
    view()->endEditing(true);
}

void GlassSelectedViewController::scrollViewWillBeginDragging(ui::ScrollView& scrollView) {
    // Compares addresses so that dragging any scroll view other than the form's own leaves the
    // keyboard up.
    if (&scrollView == scrollView_.get()) view()->endEditing(true);
}

// --- Name field.

void GlassSelectedViewController::textFieldDidBeginEditing(ui::TextField&) { isOptometryEditable_ = false; }

void GlassSelectedViewController::textFieldDidEndEditing(ui::TextField&) { isOptometryEditable_ = true; }

bool GlassSelectedViewController::textFieldShouldReturn(ui::TextField& field) {
    field.resignFirstResponder();
    return true;
}

void GlassSelectedViewController::textFieldDidChange(ui::TextField& field) {
    // Cut to 10 UTF-16 units, never inside a surrogate pair or a composed character.
    if (base::utf16Length(field.text()) > kNameLimit) field.setText(base::cutToUtf16Length(field.text(), kNameLimit));
}

// --- Saving.

void GlassSelectedViewController::sureOptometryButtonClicked() {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The save runs only when the login step reports true; a refused or abandoned login leaves the
    // form as it was. The weak pointer lets the screen go away during the login.
    KVRLoginMaster::executionWithCurrentVC(shared_from_this(), [weak](bool isLogin) {
        auto self = std::dynamic_pointer_cast<GlassSelectedViewController>(weak.lock());
        if (self && isLogin) self->p_requestAddOptometry();
    });
}

void GlassSelectedViewController::p_requestAddOptometry() {
    // Checked before any field of the draft is touched, so a second tap cannot alter the record
    // while its save is under way.
    if (saving_ || !optometry_) return;
    // Both checks for missing input return before saving_ is set, so the user can correct the form
    // and save again.
    if (optometryTextField_->text().empty()) {
        UIViewControllerLoading::showHUDWithText(*this, "请填写名字");
        return;
    }
    optometry_->name = optometryTextField_->text();
    // A photo record carries its values in the picture, so the numbers are sent as zeros and no
    // distance is demanded. The limit of 8 is the one that isPhotoPrescription uses to recognise
    // such a record.
    if (base::utf16Length(optometryImageString_) >= 8) {
        optometry_->optometryImage = optometryImageString_;
        optometry_->imageHas = "1";
        optometry_->leftDegree = optometry_->rightDegree = 0;
        optometry_->leftAstigmatism = optometry_->rightAstigmatism = 0;
        optometry_->leftAxial = optometry_->rightAxial = optometry_->pd = 0;
        optometry_->optometryId = 0;
        optometry_->isDefault = false;
    } else {
        // The label text is tested, not the number: while it still shows the prompt, no distance
        // has been picked.
        if (formLabel("pdLabel")->text() == kChoosePD) {
            UIViewControllerLoading::showHUDWithText(*this, "请选择瞳距");
            return;
        }
        // The draft is reused between attempts, so a picture left from an earlier photo save has
        // to be removed, or the typed record would carry it.
        optometry_->optometryImage.reset();
        optometry_->imageHas = "0";
        optometry_->optometryId = 0;
    }
    // Set before the request goes out, so that it is already true even if the reply should come at
    // once.
    saving_ = true;
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    KvrApi::sharedKvrApi().addOptometryNewWithGlassInfo(
        *optometry_, [weak](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            // A reply that arrives after the screen has gone is dropped.
            auto self = std::dynamic_pointer_cast<GlassSelectedViewController>(weak.lock());
            if (!self) return;
            // Cleared on success and failure alike, otherwise a failed save could not be tried
            // again.
            self->saving_ = false;
            // Success needs both data and no error; a reply with neither counts as a failure.
            if (data && !error) {
                UIViewControllerLoading::showHUDWithSuccess(*self, "添加验光单成功");
                // Fetches the list again instead of adding the draft locally, because the draft
                // was sent with id 0 and is not the stored record.
                self->p_getOptometryList();
            } else {
                UIViewControllerLoading::showHUDWithSuccess(*self, "添加验光单失败");
            }
        });
}
