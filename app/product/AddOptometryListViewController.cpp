/*
 * Edits one optometry record, new or existing: seven value buttons open a shared wheel panel, a
 * photo can be uploaded, and a name alert leads to the save request. currentTag_ links them:
 * showTableView sets it, the table callbacks read it to fill the wheel, and clickSaveButton uses
 * it to pick the record field to write. Scrolls and row taps change pendingValue_ and
 * defaultLabel_, not the record, until clickSaveButton applies them and setupUI redraws the form.
 * viewDidLoad must build the views before setupUI, which dereferences them. Button and network
 * callbacks hold the screen weakly and do nothing once it is gone.
 */
#include "app/product/AddOptometryListViewController.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "app/api/APIClient.h"
#include "app/api/Response.h"
#include "app/api/records/KVRImage.h"
#include "app/api/records/KVROptometry.h"
#include "app/api/records/RecordReading.h"
#include "app/kit/NSStringEmoji.h"
#include "app/kit/UIColorHelp.h"
#include "app/kit/UIViewControllerLoading.h"
#include "app/product/KVRAddAlertView.h"
#include "app/product/KVROptometryAlertView.h"
#include "app/product/OptometryEditorWheel.h"
#include "app/product/OptometryPhotoEncoder.h"
#include "app/product/OptometryValueTexts.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Utf16Text.h"
#include "platform/base/ValueReading.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

// The hex string is parsed on the first call; later calls return the same static object, so the
// reference stays valid while the program runs.
const ui::Color& editorInk() {
    static const ui::Color ink = UIColorHelp::colorFromHexString("#383831");
    return ink;
}

// The label comes back without a parent: the caller adds it to a view and may restyle it, as the
// detail labels do with their grey.
std::shared_ptr<ui::Label> editorLabel(const ui::Rect& frame, const std::string& text, double size,
                                       ui::TextAlignment alignment = ui::TextAlignment::Center) {
    auto label = ui::Label::create(frame);
    label->setText(text);
    label->setFont(ui::Font::systemFont(size));
    label->setTextAlignment(alignment);
    label->setTextColor(editorInk());
    return label;
}

// Wraps a member function as a callback that holds the screen weakly. A button owned by the screen
// would otherwise own the screen through its action, and neither would be freed. The cast back to
// Screen is needed because weak_from_this yields the base controller type.
template <class Screen>
std::function<void()> editorWeakly(Screen& screen, void (Screen::*method)()) {
    std::weak_ptr<ui::ViewController> weak = screen.weak_from_this();
    return [weak, method] {
        if (auto self = std::dynamic_pointer_cast<Screen>(weak.lock())) ((*self).*method)();
    };
}

} // namespace

AddOptometryListViewController::AddOptometryListViewController() = default;
AddOptometryListViewController::~AddOptometryListViewController() = default;

// The order matters: buildForm and buildWheel create the labels that setupUI writes to, the mode
// is settled before setupConfirmItem reads isEditState for its title, and the distance prompt goes
// in after setupUI, which would overwrite it.
void AddOptometryListViewController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    closeOnUserChange(*this);
    view()->setBackgroundColor(ui::Color::fromRGB255(245, 245, 245));
    buildForm();
    buildWheel();
    currentTag_ = 0;
    setTitle("编辑验光单");
    const bool hasPhoto = !imageUrl.empty();
    if (hasPhoto) optometryImage_->setImageWithURL(imageUrl, ui::Image::named("placeholder"));
    // The photo block is built in either case and just hidden without an address; a successful
    // upload shows it later.
    optometryView_->setHidden(!hasPhoto);
    // Edit mode needs a record. Without one the screen falls back to adding: a fresh record with a
    // distance of 50, isEditState cleared and the title changed, so that later checks of the flag
    // see the mode really in use.
    if (!isEditState || !optometry) {
        optometry = std::make_shared<KVROptometry>();
        optometry->pd = 50;
        isEditState = false;
        setTitle("添加验光单");
    }
    // The back control: "navi_back" after a −12 pt space.
    auto back = ui::Button::create(ui::ButtonType::Custom, {0, 0, 44, 44});
    back->setImage(ui::Image::named("navi_back"));
    back->setImageEdgeInsets({0, 0, 0, 10});
    back->setAccessibilityIdentifier("backAction");
    auto backAction = editorWeakly(*this, &AddOptometryListViewController::backAction);
    back->addAction(ui::ControlEvent::TouchUpInside, [backAction](ui::Control&) { backAction(); });
    navigationItem()->setLeftBarButtonItems({ui::BarButtonItem::fixedSpace(-12), ui::BarButtonItem::withCustomView(back)});
    setupUI();
    setupConfirmItem();
    // The new record already holds 50, but the form shows the prompt instead. addOptometryMethod
    // compares the label with this text to tell whether a distance was picked, so the prompt is
    // state as well as display.
    if (!isEditState) valueLabel("pdLabel")->setText(kChoosePD);
    initTextNickField();
}

// Lays the form out from the screen width in three equal columns: row title, right eye, left eye.
// At a width of 320 a column is (320 - 20) / 3 = 100, so the columns start at 10, 110 and 210.
void AddOptometryListViewController::buildForm() {
    const double W = ui::Screen::main().size().width;
    formView_ = ui::View::create({0, 10, W, 330});
    formView_->setBackgroundColor(ui::Color::white());
    view()->addSubview(formView_);
    const double column = (W - 20) / 3;
    formView_->addSubview(editorLabel({10, 8, column, 24}, "", 13));
    formView_->addSubview(editorLabel({10 + column, 8, column, 24}, "右眼(OD)", 13));
    formView_->addSubview(editorLabel({10 + 2 * column, 8, column, 24}, "左眼(OS)", 13));
    struct Row {
        const char* title;
        int rightTag, leftTag;
        const char *right, *rightDetail, *left, *leftDetail;
    };
    // Tags select the record value throughout the editor: odd tags 1, 3, 5 are the left eye and
    // even tags 2, 4, 6 the right, with 7 for the distance. The label names must match those used
    // in setupUI exactly. An axis has no detail label, hence the nullptr.
    const Row rows[] = {
        {"球镜(S)", 2, 1, "rightDegreeLabel", "rightDegreeDetailLabel", "leftDegreeLabel", "leftDegreeDetailLabel"},
        {"柱镜(C)", 4, 3, "rightAstigmatismLabel", "rightAstigmatismDetailLabel", "leftAstigmatismLabel",
         "leftAstigmatismDetailLabel"},
        {"轴位(A)", 6, 5, "rightAxialLabel", nullptr, "leftAxialLabel", nullptr},
    };
    // Eight slots let a tag from 1 to 7 serve directly as the index; slot 0 stays null.
    valueRows_.assign(8, nullptr);
    // Builds one tappable value cell and registers it twice: its labels by name in labels_ and its
    // button by tag in valueRows_. The tag must be below 8, as the store at the end has no bounds
    // check.
    auto addValueRow = [&](int tag, const ui::Rect& frame, const char* value, const char* detail) {
        auto button = ui::Button::create(ui::ButtonType::Custom, frame);
        button->setTag(tag);
        button->setAccessibilityIdentifier("valueRow" + std::to_string(tag));
        button->setBorderWidth(0.5);
        button->setBorderColor(UIColorHelp::colorFromHexString("#e9e9e9"));
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        // The tag is captured by value, since the lambda outlives this call; the screen is held
        // weakly because it owns the button.
        button->addAction(ui::ControlEvent::TouchUpInside, [weak, tag](ui::Control&) {
            if (auto self = std::dynamic_pointer_cast<AddOptometryListViewController>(weak.lock())) {
                self->showTableView(tag);
            }
        });
        const double h = frame.height();
        // With a detail line the value takes 6 to 28 and the detail 30 to 48 of the 56 pt cell;
        // without one the value label fills the whole height.
        auto valueLabel = editorLabel({0, detail ? 6.0 : 0.0, frame.width(), detail ? 22.0 : h}, "", 15);
        valueLabel->setAccessibilityIdentifier(value);
        // The labels cover much of the button, so they give up touches to let a tap reach it.
        valueLabel->setUserInteractionEnabled(false);
        button->addSubview(valueLabel);
        labels_.emplace_back(value, valueLabel);
        if (detail) {
            auto detailLabel = editorLabel({0, 30, frame.width(), 18}, "", 11);
            detailLabel->setAccessibilityIdentifier(detail);
            detailLabel->setTextColor(UIColorHelp::colorFromHexString("#868686"));
            detailLabel->setUserInteractionEnabled(false);
            button->addSubview(detailLabel);
            labels_.emplace_back(detail, detailLabel);
        }
        formView_->addSubview(button);
        valueRows_[static_cast<std::size_t>(tag)] = button;
    };
    // Rows are 56 high with a step of 60, so they start at 36, 96 and 156 and leave y at 216 for
    // the distance. Its 44 pt cell and a gap of 12 then put the photo button at 272 to 312, inside
    // the form's 330. Another row would need a taller form.
    double y = 36;
    for (const auto& row : rows) {
        formView_->addSubview(editorLabel({10, y, column, 56}, row.title, 13));
        addValueRow(row.rightTag, {10 + column, y, column, 56}, row.right, row.rightDetail);
        addValueRow(row.leftTag, {10 + 2 * column, y, column, 56}, row.left, row.leftDetail);
        y += 60;
    }
    formView_->addSubview(editorLabel({10, y, column, 44}, "瞳距(PD)", 13));
    // The distance is one value for both eyes, so its cell spans both value columns.
    addValueRow(7, {10 + column, y, 2 * column, 44}, "pdLabel", nullptr);
    y += 56;

    auto photoButton = ui::Button::create(ui::ButtonType::Custom, {10, y, W - 20, 40});
    photoButton->setTitle(std::string("上传验光单照片"));
    photoButton->setTitleColor(UIColorHelp::colorFromHexString("#fc6262"));
    photoButton->titleLabel()->setFont(ui::Font::systemFont(14));
    photoButton->setBorderWidth(1);
    photoButton->setBorderColor(UIColorHelp::colorFromHexString("#fc6262"));
    photoButton->setCornerRadius(5);
    photoButton->setAccessibilityIdentifier("inputPhotoMethod");
    auto photo = editorWeakly(*this, &AddOptometryListViewController::inputPhotoMethod);
    photoButton->addAction(ui::ControlEvent::TouchUpInside, [photo](ui::Control&) { photo(); });
    formView_->addSubview(photoButton);

    optometryView_ = ui::View::create({0, formView_->frame().maxY() + 10, W, 170});
    optometryView_->setBackgroundColor(ui::Color::white());
    optometryView_->setAccessibilityIdentifier("optometryView");
    optometryImage_ = ui::ImageView::create({10, 10, W - 20, 150});
    optometryImage_->setContentMode(ui::ContentMode::ScaleAspectFit);
    optometryImage_->setAccessibilityIdentifier("optometryImage");
    optometryView_->addSubview(optometryImage_);
    view()->addSubview(optometryView_);
}

// Builds the hidden overlay once; showTableView reuses it for all seven values. It is added to the
// view after the form and the photo block so that it lies over them. The frames use the full
// screen size as a start, and viewDidLayoutSubviews replaces them with the view's own bounds.
void AddOptometryListViewController::buildWheel() {
    const double W = ui::Screen::main().size().width;
    const double H = ui::Screen::main().size().height;
    mengBanView_ = ui::View::create({0, 0, W, H});
    mengBanView_->setBackgroundColor(ui::Color{0, 0, 0, 0.4});
    mengBanView_->setAccessibilityIdentifier("mengBanView");
    mengBanView_->setHidden(true);
    // The tap area ends where the panel begins, so a tap above the panel cancels while taps on the
    // wheel or its button do not.
    mengBanSpaceView_ = ui::View::create({0, 0, W, H - kPanelHeight});
    mengBanSpaceView_->setAccessibilityIdentifier("mengBanSpaceView");
    auto tap = std::make_shared<ui::TapGestureRecognizer>([weak = weak_from_this()](ui::GestureRecognizer&) {
        if (auto self = std::dynamic_pointer_cast<AddOptometryListViewController>(weak.lock())) self->tapClicked();
    });
    mengBanSpaceView_->addGestureRecognizer(tap);
    mengBanView_->addSubview(mengBanSpaceView_);

    contentTableView_ = ui::View::create({0, H - kPanelHeight, W, kPanelHeight});
    contentTableView_->setBackgroundColor(ui::Color::white());
    contentTableView_->setAccessibilityIdentifier("contentTableView");
    defaultLabel_ = editorLabel({15, 6, W - 110, 40}, "", 15, ui::TextAlignment::Left);
    defaultLabel_->setAccessibilityIdentifier("defaultLabel");
    contentTableView_->addSubview(defaultLabel_);
    auto save = ui::Button::create(ui::ButtonType::Custom, {W - 80, 6, 70, 40});
    save->setTitle(std::string("确定"));
    save->setTitleColor(UIColorHelp::colorFromHexString("#fc6262"));
    save->setAccessibilityIdentifier("clickSaveButton");
    auto confirm = editorWeakly(*this, &AddOptometryListViewController::clickSaveButton);
    save->addAction(ui::ControlEvent::TouchUpInside, [confirm](ui::Control&) { confirm(); });
    contentTableView_->addSubview(save);
    // The table is three rows high, while the picked row is the one at its top, as topRow works it
    // out from the offset.
    categoryTableView_ = ui::TableView::create({0, 52, W, 3 * kWheelRowHeight});
    categoryTableView_->setAccessibilityIdentifier("categoryTableView");
    // The table wants its data source and delegate as weak pointers to interfaces this class
    // implements, which the base pointer from weak_from_this cannot give without the cast.
    if (auto self = std::dynamic_pointer_cast<AddOptometryListViewController>(weak_from_this().lock())) {
        categoryTableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
        categoryTableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    }
    contentTableView_->addSubview(categoryTableView_);
    mengBanView_->addSubview(contentTableView_);
    view()->addSubview(mengBanView_);
}

// Relies on buildWheel having run, since the three overlay views are dereferenced unchecked. The
// tap area and the panel must keep sharing the edge at H - kPanelHeight, or a gap or an overlap
// would change which taps cancel.
void AddOptometryListViewController::viewDidLayoutSubviews() {
    TTBaseViewController::viewDidLayoutSubviews();
    // The wheel panel sits at the bottom of the screen's own area, below the navigation bar.
    const double W = view()->bounds().width();
    const double H = view()->bounds().height();
    mengBanView_->setFrame({0, 0, W, H});
    mengBanSpaceView_->setFrame({0, 0, W, H - kPanelHeight});
    contentTableView_->setFrame({0, H - kPanelHeight, W, kPanelHeight});
}

// A linear search over the few labels registered by buildForm. An unknown name gives null, and the
// calls in this class use the result unchecked, so a renamed label has to be changed in the row
// table and at its uses together.
std::shared_ptr<ui::Label> AddOptometryListViewController::valueLabel(const std::string& name) const {
    for (const auto& [key, label] : labels_) {
        if (key == name) return label;
    }
    return nullptr;
}

// Tags outside 1 to 7 give null, and so does any tag before buildForm has filled the list, because
// its size is then 0.
std::shared_ptr<ui::Button> AddOptometryListViewController::valueRow(int tag) const {
    if (tag < 1 || tag >= static_cast<int>(valueRows_.size())) return nullptr;
    return valueRows_[static_cast<std::size_t>(tag)];
}

// Redraws all value labels from the record, so it can be called after any change without knowing
// which field moved. It also writes the distance, replacing the prompt; a caller that still needs
// the prompt must put it back.
void AddOptometryListViewController::setupUI() {
    if (!optometry) return;
    const auto& r = *optometry;
    valueLabel("leftDegreeLabel")->setText(OptometryValueTexts::symbolsDouble(r.leftDegree));
    valueLabel("rightDegreeLabel")->setText(OptometryValueTexts::symbolsDouble(r.rightDegree));
    valueLabel("leftDegreeDetailLabel")->setText(OptometryValueTexts::formatTheDegree(r.leftDegree));
    valueLabel("rightDegreeDetailLabel")->setText(OptometryValueTexts::formatTheDegree(r.rightDegree));
    valueLabel("leftAstigmatismLabel")->setText(OptometryValueTexts::symbolsDouble(r.leftAstigmatism));
    valueLabel("rightAstigmatismLabel")->setText(OptometryValueTexts::symbolsDouble(r.rightAstigmatism));
    valueLabel("leftAstigmatismDetailLabel")->setText(OptometryValueTexts::formatTheAstigmatism(r.leftAstigmatism));
    valueLabel("rightAstigmatismDetailLabel")->setText(OptometryValueTexts::formatTheAstigmatism(r.rightAstigmatism));
    valueLabel("leftAxialLabel")->setText(OptometryValueTexts::axisText(r.leftAxial));
    valueLabel("rightAxialLabel")->setText(OptometryValueTexts::axisText(r.rightAxial));
    valueLabel("pdLabel")->setText(OptometryValueTexts::pdText(r.pd));
}

// Must run after viewDidLoad has settled isEditState, because the button title is chosen here once
// and not updated later.
void AddOptometryListViewController::setupConfirmItem() {
    confirmButton_ = ui::Button::create(ui::ButtonType::Custom, {0, 0, 44, 44});
    confirmButton_->setTitle(std::string(isEditState ? "完成" : "添加"));
    confirmButton_->titleLabel()->setFont(ui::Font::systemFont(14));
    confirmButton_->setTitleColor(ui::Color::fromRGB255(134, 134, 134));
    confirmButton_->setAccessibilityIdentifier("confirmAction");
    auto confirm = editorWeakly(*this, &AddOptometryListViewController::confirmAction);
    confirmButton_->addAction(ui::ControlEvent::TouchUpInside, [confirm](ui::Control&) { confirm(); });
    navigationItem()->setRightBarButtonItems(
        {ui::BarButtonItem::withCustomView(confirmButton_),
         ui::BarButtonItem::systemItem(ui::BarButtonSystemItem::FlexibleSpace, {})});
}

// The field is created but not added to this screen: confirmAction hands it to the name alert.
// Keeping it as a member lets typed text outlast one alert, which add mode relies on when the user
// opens the alert again.
void AddOptometryListViewController::initTextNickField() {
    const double W = ui::Screen::main().size().width;
    nickTextField_ = ui::TextField::create({18, 18, W - 116, 45});
    if (auto self = std::dynamic_pointer_cast<AddOptometryListViewController>(weak_from_this().lock())) {
        nickTextField_->setDelegate(std::weak_ptr<ui::TextFieldDelegate>(self));
    }
    nickTextField_->setPlaceholder("请输入验光单姓名");
    nickTextField_->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    nickTextField_->setBorderWidth(1);
    nickTextField_->setBorderColor(ui::Color::red());
    nickTextField_->setAccessibilityIdentifier("nickTextField");
}

// --- Wheel.

void AddOptometryListViewController::scrollWheelTo(int row) {
    // Following is switched off around the move so that scrollViewDidScroll does not take it for a
    // user's scroll and replace the label and the pending value.
    followingWheel_ = false;
    categoryTableView_->setContentOffset({0, row * kWheelRowHeight}, false);
    followingWheel_ = true;
}

// Turns the scroll offset into the nearest row and keeps it within the list. An offset of 2.6 row
// heights gives row 3, a pull to -1.4 gives -1 and is raised to 0, and an offset past the end
// gives the last row.
int AddOptometryListViewController::topRow() const {
    const int rows = OptometryEditorWheel::rowCount(currentTag_);
    // An empty wheel has to leave early: rows - 1 would be -1, and std::clamp is undefined when
    // the upper bound lies below the lower one.
    if (rows == 0) return 0;
    const double row = std::round(categoryTableView_->contentOffset().y / kWheelRowHeight);
    return static_cast<int>(std::clamp(row, 0.0, static_cast<double>(rows - 1)));
}

// Opens the wheel for one value. The tag is set before reloadData because the row count and the
// row texts depend on it, and the scroll comes after the reload so that it moves over the new rows
// and not those of the value edited before.
void AddOptometryListViewController::showTableView(int tag) {
    if (!optometry) return;
    currentTag_ = tag;
    mengBanView_->setHidden(false);
    mengBanSpaceView_->setHidden(false);
    // All three views are shown again, because tapClicked hides each of them while clickSaveButton
    // hides only two.
    contentTableView_->setHidden(false);
    categoryTableView_->reloadData();
    // The row the wheel opens at is the one it shows as picked: its value is pending and its text is the label.
    const int row = OptometryEditorWheel::openingRow(tag, *optometry, isEditState);
    scrollWheelTo(row);
    // Set after the scroll, and it replaces whatever an earlier opening left. Confirming without
    // touching the wheel therefore applies the opening row.
    pendingValue_ = OptometryEditorWheel::rowValue(tag, row);
    defaultLabel_->setText(OptometryEditorWheel::openingLabel(tag, row));
}

// Writes the picked value into the record and redraws the form. Nothing goes to the server here;
// that waits for addOptometryMethod.
void AddOptometryListViewController::clickSaveButton() {
    mengBanView_->setHidden(true);
    contentTableView_->setHidden(true);
    if (optometry) {
        // A power takes the pending value; an axis or the distance the whole number the label starts with.
        if (currentTag_ >= 1 && currentTag_ <= 4) {
            // With no pending value, as when the opening row has none, the record keeps its old
            // power.
            if (pendingValue_) OptometryEditorWheel::apply(currentTag_, *pendingValue_, *optometry);
        } else if (currentTag_ >= 5 && currentTag_ <= 7) {
            OptometryEditorWheel::apply(currentTag_, static_cast<double>(base::integerValue(defaultLabel_->text())),
                                        *optometry);
        }
    }
    pendingValue_.reset();
    // Has to be worked out before setupUI overwrites the label. In add mode, confirming a left
    // sphere (tag 1) with the prompt still showing makes this true: setupUI writes the text for 50
    // and the next line restores the prompt. Confirming tag 7 makes it false, so the chosen
    // distance stays visible and the save check lets it pass.
    const bool pdStillUnpicked = !isEditState && currentTag_ != 7 && valueLabel("pdLabel")->text() == kChoosePD;
    setupUI();
    if (pdStillUnpicked) valueLabel("pdLabel")->setText(kChoosePD);
}

// Cancels the wheel: the pending value is dropped and the record, which the wheel does not touch
// before confirmation, keeps its values. No redraw is needed.
void AddOptometryListViewController::tapClicked() {
    contentTableView_->setHidden(true);
    mengBanSpaceView_->setHidden(true);
    mengBanView_->setHidden(true);
    pendingValue_.reset();
}

// Before the first opening the tag is 0, so the count is asked for a tag that belongs to no value;
// topRow handles a count of 0 for the same reason.
int AddOptometryListViewController::numberOfRows(ui::TableView&, int) {
    return OptometryEditorWheel::rowCount(currentTag_);
}

std::optional<double> AddOptometryListViewController::heightForRow(ui::TableView&, const ui::IndexPath&) {
    return kWheelRowHeight;
}

std::shared_ptr<ui::TableViewCell> AddOptometryListViewController::cellForRow(ui::TableView& table,
                                                                              const ui::IndexPath& indexPath) {
    // Cells are reused across all seven wheels, so the text is set on each pass; a reused cell
    // still carries the row it showed before.
    auto cell = table.dequeueReusableCell("cell");
    if (!cell) cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "cell");
    cell->setBackgroundColor(ui::Color::white());
    cell->textLabel()->setTextAlignment(ui::TextAlignment::Center);
    cell->textLabel()->setFont(ui::Font::systemFont(13));
    cell->textLabel()->setText(OptometryEditorWheel::rowText(currentTag_, indexPath.row));
    return cell;
}

void AddOptometryListViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) {
    table.deselectRow(indexPath, true);
    auto value = OptometryEditorWheel::rowValue(currentTag_, indexPath.row);
    if (!value) return; // blank rows take no taps
    // The value and the label are set before the scroll below. Following stays on for that scroll,
    // unlike in scrollWheelTo, so scrollViewDidScroll may then set both again from the row at the
    // top.
    pendingValue_ = value;
    defaultLabel_->setText(OptometryEditorWheel::tappedRowLabel(currentTag_, indexPath.row));
    // Bringing the row to the top follows the wheel: a move shows the row's own text.
    categoryTableView_->setContentOffset({0, indexPath.row * kWheelRowHeight}, false);
}

// Keeps the label and the pending value in step with the row at the top while the user scrolls. It
// stays idle during moves made by scrollWheelTo and until a value has been opened.
void AddOptometryListViewController::scrollViewDidScroll(ui::ScrollView&) {
    if (!followingWheel_ || currentTag_ == 0) return;
    const int row = topRow();
    auto value = OptometryEditorWheel::rowValue(currentTag_, row);
    if (!value) return; // a blank row changes neither the label nor the value
    pendingValue_ = value;
    defaultLabel_->setText(OptometryEditorWheel::rowText(currentTag_, row));
}

void AddOptometryListViewController::touchesBegan(const std::vector<ui::Touch>&, const ui::Event&) {
    view()->endEditing(true);
}

// --- Photo.

void AddOptometryListViewController::inputPhotoMethod() {
    auto sheet = ui::AlertController::create("", "", ui::AlertControllerStyle::ActionSheet);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto open = [weak](bool camera) {
        auto self = std::dynamic_pointer_cast<AddOptometryListViewController>(weak.lock());
        if (!self) return;
        auto picker = media::ImagePicker::create();
        // If the camera is asked for but not available, neither branch sets a source and the
        // picker is presented with the one it was created with.
        if (camera && media::ImagePicker::isSourceTypeAvailable(media::ImagePickerSourceType::Camera)) {
            picker->setSourceType(media::ImagePickerSourceType::Camera);
        } else if (!camera) {
            picker->setSourceType(media::ImagePickerSourceType::PhotoLibrary);
        }
        picker->setDelegate(std::weak_ptr<media::ImagePickerDelegate>(self));
        // The picker knows the screen only through a weak delegate, while the screen holds the
        // picker here until didCancel or didFinishPickingMedia releases it.
        self->picker_ = picker;
        self->presentViewController(picker, true);
    };
    sheet->addAction(ui::AlertAction::create("拍照", ui::AlertActionStyle::Default, [open](ui::AlertAction&) { open(true); }));
    sheet->addAction(ui::AlertAction::create("到相册", ui::AlertActionStyle::Default, [open](ui::AlertAction&) { open(false); }));
    sheet->addAction(ui::AlertAction::create("取消", ui::AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

void AddOptometryListViewController::didCancel(media::ImagePicker& picker) {
    picker.dismissViewController(true);
    picker_.reset();
}

// The picker is dismissed and released before the upload starts, so the loading view and toasts
// belong to this screen. Without an original image nothing is uploaded.
void AddOptometryListViewController::didFinishPickingMedia(media::ImagePicker& picker,
                                                           const media::ImagePickerInfo& info) {
    picker.dismissViewController(true);
    picker_.reset();
    if (info.originalImage) uploadImage(*info.originalImage);
}

// Encodes the photo, sends it, and on success stores the returned address in the record. The
// address reaches the server as part of the record only when addOptometryMethod saves. An image
// that cannot be encoded ends here, before the loading view is shown, so nothing is left to hide.
void AddOptometryListViewController::uploadImage(const ui::Image& image) {
    auto encoded = OptometryPhotoEncoder::jpegForUpload(image);
    if (!encoded) return;
    showLoadingViewWithMessage(std::string("上传中..."));
    // The bytes sit behind a shared pointer so that copies of the callback below share one buffer;
    // they are copied once for each file part built.
    auto jpeg = std::make_shared<std::string>(std::move(encoded->data));
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto screen = [weak] { return std::dynamic_pointer_cast<AddOptometryListViewController>(weak.lock()); };
    APIClient::sharedClient().requestPath(
        kUploadPath, base::Json::object(),
        [jpeg](std::vector<net::FilePart>& parts) {
            parts.push_back(net::FilePart{"image", "", "image/jpeg", *jpeg});
        },
        [screen](const net::HttpTask*, const base::Json& reply) {
            auto self = screen();
            if (!self) return;
            // Hidden before the reply is examined, so that each early return below leaves the
            // screen usable.
            self->hideLoadingView();
            if (!reply.is_object()) return;
            auto response = Response::responseWithDict(reply);
            if (response->code != 1) {
                const base::Json* message = base::objectForKeyNotNull(reply, "message");
                self->showToast(message && message->is_string() ? message->get<std::string>() : std::string("上传失败"));
                return;
            }
            // Success needs an address: without a usable "url" the photo stays as it was.
            const base::Json* data = base::objectForKeyNotNull(reply, "data");
            auto picture = data && data->is_object() ? KVRImage::imageWithDict(*data) : nullptr;
            const base::Json* url = picture ? base::objectForKeyNotNull(*data, "url") : nullptr;
            // Both the raw JSON and the parsed picture are checked: "url" must be a string in the
            // reply, and the parsed address must be present and not empty before it is
            // dereferenced below.
            if (!url || !url->is_string() || !picture->url || picture->url->empty()) {
                self->showToast(std::string("上传失败"));
                return;
            }
            self->optometry->optometryImage = *picture->url;
            self->optometryImage_->setImageWithURL(*picture->url, ui::Image::named("placeholder"));
            self->optometryView_->setHidden(false);
            self->showToast(std::string("上传成功"));
        },
        [screen](const net::HttpTask*, const net::HttpError&) {
            auto self = screen();
            if (!self) return;
            self->hideLoadingView();
            self->showNetworkNotAvailable();
        });
}

// --- Save and leave.

void AddOptometryListViewController::confirmAction() {
    if (!optometry) return;
    // Edit mode refills the field from the record on each opening, so a changed name survives a
    // refused save only because the reply handler stores it in the record. Add mode leaves the
    // field as the user left it.
    if (isEditState) nickTextField_->setText(optometry->name.value_or(""));
    auto alert = KVROptometryAlertView::create(nickTextField_, std::string("取消"), std::string("确定"));
    if (!alert) return;
    alert->setRightBlock(editorWeakly(*this, &AddOptometryListViewController::addOptometryMethod));
    alert->show();
}

// Checks the input, sends a copy of the record and takes that copy over only when the server
// accepts it. saving_ blocks a second request while one is open, and both the reply and the error
// callback must clear it, or the screen could not save again.
void AddOptometryListViewController::addOptometryMethod() {
    if (saving_ || !optometry) return;
    // Ending the edit applies the name rules (emoji removed, cut to 10 units) before the name is judged.
    if (nickTextField_->isFirstResponder()) nickTextField_->resignFirstResponder();
    const std::string name = nickTextField_->text();
    if (name.empty()) {
        UIViewControllerLoading::showHUDWithText(*this, "请输入验光单昵称");
        return;
    }
    if (!NSStringEmoji::isValidChar(name)) {
        showToast(std::string("不支持输入表情"));
        return;
    }
    const bool hasPhoto = optometry->optometryImage && !optometry->optometryImage->empty();
    // A distance is demanded only for a new record without a photo. A new record with a photo
    // passes with the prompt still showing and sends its starting value of 50.
    if (!isEditState && !hasPhoto && valueLabel("pdLabel")->text() == kChoosePD) {
        UIViewControllerLoading::showHUDWithText(*this, "请选择瞳距");
        return;
    }
    // A copy, so that a refused save leaves the values as they were, and wheel changes made during
    // the request do not alter what is reported as saved.
    auto saved = std::make_shared<KVROptometry>(*optometry);
    saved->name = name;
    // A new record is sent with optometry_id 0, an existing one with its own id. image_has tells
    // whether a photo address goes along, and the address key is added only in that case.
    base::Json parameters = {
        {"left_sphere", saved->leftDegree},
        {"right_sphere", saved->rightDegree},
        {"left_cylinder", saved->leftAstigmatism},
        {"right_cylinder", saved->rightAstigmatism},
        {"pupil_distance", saved->pd},
        {"left_axis", saved->leftAxial},
        {"right_axis", saved->rightAxial},
        {"name", name},
        {"optometry_id", isEditState ? saved->optometryId : 0},
        {"image_has", hasPhoto ? 1 : 0},
    };
    if (hasPhoto) parameters["optometry_image"] = *saved->optometryImage;
    saving_ = true;
    showLoadingView();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto screen = [weak] { return std::dynamic_pointer_cast<AddOptometryListViewController>(weak.lock()); };
    APIClient::sharedClient().request(
        kSavePath, parameters,
        [screen, saved](const net::HttpTask*, const base::Json& reply) {
            auto self = screen();
            if (!self) return;
            self->saving_ = false;
            self->hideLoadingView();
            const base::Json* code = reply.is_object() ? base::objectForKeyNotNull(reply, "code") : nullptr;
            // A reply that is no object, or whose code is missing or null, counts as a failure
            // just like any code other than 1.
            if (!code || base::integerValue(*code) != 1) {
                const base::Json* message = reply.is_object() ? base::objectForKeyNotNull(reply, "message") : nullptr;
                UIViewControllerLoading::showHUDWithText(
                    *self, message && message->is_string() ? message->get<std::string>() : std::string("保存失败"));
                self->optometry->name = saved->name; // the record keeps the name given
                return;
            }
            *self->optometry = *saved;
            UIViewControllerLoading::showHUDWithText(*self, "保存成功");
            // The listener runs before the delayed pop, so the opener has the new values by the
            // time it reappears. The test is needed because calling an empty std::function throws.
            if (self->savedBlock) self->savedBlock(*saved);
            // The delayed block holds the editor weakly too, so a screen closed during the delay
            // is not kept alive just to be popped.
            std::weak_ptr<ui::ViewController> weakEditor = self;
            base::dispatch::after(kPopDelay, [weakEditor] {
                auto editor = weakEditor.lock();
                if (!editor) return;
                auto navigation = editor->navigationController();
                // Only while the editor is still on top: the user may have moved on meanwhile.
                if (navigation && navigation->topViewController() == editor) navigation->popViewController(true);
            });
        },
        [screen](const net::HttpTask*, const net::HttpError&) {
            auto self = screen();
            if (!self) return;
            self->saving_ = false;
            self->hideLoadingView();
            self->showNetworkNotAvailable();
        });
}

// Asks before leaving. Only the left choice gets a block here, and it pops the screen without
// sending anything.
void AddOptometryListViewController::backAction() {
    auto alert = KVRAddAlertView::create(std::string(kLeaveTitle), std::nullopt, std::string("不保存"), std::string("确定"));
    if (!alert) return;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    alert->setLeftBlock([weak] {
        auto self = weak.lock();
        if (!self) return;
        if (auto navigation = self->navigationController()) navigation->popViewController(true);
    });
    alert->show();
}

// --- Name field.

bool AddOptometryListViewController::nameAllowsChange(const std::string& name, base::Utf16Range range,
                                                      const std::optional<std::string>& keyboardLanguage, bool typing) {
    // While the user is typing, a missing keyboard language is refused just like the emoji
    // keyboard. Changes made when the field is not being edited skip this test.
    if (typing && (!keyboardLanguage || *keyboardLanguage == "emoji")) return false;
    // The first character of one or three UTF-8 bytes decides: a Latin name may grow (it is cut when editing
    // ends); a Chinese one only by changes that start before the tenth unit.
    for (const auto& character : base::composedCharacters(name)) {
        const auto firstCodePointBytes = [&] {
            // The cast matters where char is signed: a lead byte such as 0xE7 would be negative
            // and pass the test for one byte. "A" (0x41) gives 1, "é" (0xC3) gives 2, "王" (0xE7)
            // gives 3 and most emoji (0xF0) give 4.
            const unsigned char lead = static_cast<unsigned char>(character.text.empty() ? 0 : character.text[0]);
            if (lead < 0x80) return 1;
            if (lead >= 0xF0) return 4;
            if (lead >= 0xE0) return 3;
            return 2;
        }();
        if (firstCodePointBytes == 1) return true;
        // With the limit of 10, a change starting at unit 9 is accepted and one at unit 10
        // refused. Only the start is tested, so a long insertion can still overshoot until editing
        // ends.
        if (firstCodePointBytes == 3) return range.location < kNameLimit;
    }
    return true;
}

bool AddOptometryListViewController::shouldChangeCharacters(ui::TextField& field, base::Utf16Range range,
                                                            const std::string&) {
    // Being first responder stands for typing, so the keyboard test applies only while the field
    // has the focus.
    return nameAllowsChange(field.text(), range, ui::Keyboard::shared().primaryLanguage(), field.isFirstResponder());
}

void AddOptometryListViewController::textFieldDidEndEditing(ui::TextField& field) {
    // Emoji go first, then the cut. Two emoji of two units each before ten letters leave all ten
    // letters; cutting first would keep the emoji and six letters, and then only the six.
    field.setText(base::cutToUtf16Length(NSStringEmoji::removedEmojiString(field.text()), kNameLimit));
}

bool AddOptometryListViewController::textFieldShouldReturn(ui::TextField& field) {
    // Giving up the focus ends the edit, so the Return key also applies the name rules of
    // textFieldDidEndEditing.
    field.resignFirstResponder();
    return true;
}
