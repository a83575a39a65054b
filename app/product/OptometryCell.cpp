/*
 * Shows one eyesight record as a card and passes the shopper's taps to a delegate. The constructor
 * creates the views without frames, create() connects the buttons, setOptometry fills the views
 * from the record, and layoutSubviews places them. Some positions depend on content, namely the
 * name's width and whether the delete button is hidden, so the setters that change these ask for a
 * new layout. The cell never alters the record; it reports itself to the weakly held delegate, and
 * deletion is reported only after an alert is confirmed.
 */
#include "app/product/OptometryCell.h"

#include "app/api/records/KVROptometry.h"
#include "app/kit/UIColorHelp.h"
#include "app/product/OptometryValueTexts.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

namespace {

// A null identifier leaves the label without an accessibility identifier, as for the fixed
// captions.
std::shared_ptr<ui::Label> optometryCellLabel(const char* identifier, double size = 13,
                                              ui::TextAlignment alignment = ui::TextAlignment::Center) {
    auto label = ui::Label::create();
    label->setFont(ui::Font::systemFont(size));
    label->setTextAlignment(alignment);
    label->setTextColor(UIColorHelp::colorFromHexString("#383831"));
    if (identifier) label->setAccessibilityIdentifier(identifier);
    return label;
}

// A null title is for a button that shows only an image; its title colour and font are then left
// alone.
std::shared_ptr<ui::Button> optometryCellButton(const char* identifier, const char* title) {
    auto button = ui::Button::create(ui::ButtonType::Custom);
    button->setAccessibilityIdentifier(identifier);
    if (title) {
        button->setTitle(std::string(title));
        button->setTitleColor(UIColorHelp::colorFromHexString("#868686"));
        button->titleLabel()->setFont(ui::Font::systemFont(13));
    }
    return button;
}

} // namespace

// The buttons do nothing on a cell made through this constructor alone, since their actions are
// attached in create().
OptometryCell::OptometryCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    buildCard();
}

std::shared_ptr<OptometryCell> OptometryCell::create() {
    auto cell = std::make_shared<OptometryCell>();
    // The cell owns its buttons and they own their actions, so a strong pointer captured here
    // would form a cycle and the cell would never be freed. The pointer is to the base view and is
    // cast back when a tap arrives.
    std::weak_ptr<ui::View> weakCell = cell;
    auto wire = [weakCell](const std::shared_ptr<ui::Button>& button, void (OptometryCell::*action)()) {
        button->addAction(ui::ControlEvent::TouchUpInside, [weakCell, action](ui::Control&) {
            if (auto self = std::dynamic_pointer_cast<OptometryCell>(weakCell.lock())) ((*self).*action)();
        });
    };
    wire(cell->defauleButton_, &OptometryCell::defaultChangeAction);
    wire(cell->editButton_, &OptometryCell::editAction);
    wire(cell->deleteButton_, &OptometryCell::deleteAction);
    return cell;
}

// Creates the views in an order that matters in two places: titles_ is later read by index, and
// deleteButton_ is the last view member set, which layoutSubviews takes as the sign that the rest
// exist.
void OptometryCell::buildCard() {
    const double W = ui::Screen::main().size().width;
    setFrame({0, 0, W, kHeight});
    setBackgroundColor(UIColorHelp::colorFromHexString("#f5f5f5"));
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    card_ = ui::View::create();
    card_->setBackgroundColor(ui::Color::white());
    contentView()->addSubview(card_);

    nameLabel_ = optometryCellLabel("nameLabel", 15, ui::TextAlignment::Left);
    defaultLabel_ = optometryCellLabel("defaultLabel", 11);
    defaultLabel_->setText("默认");
    defaultLabel_->setTextColor(ui::Color::white());
    defaultLabel_->setBackgroundColor(UIColorHelp::colorFromHexString("#fc6262"));
    defaultLabel_->setCornerRadius(3);
    defaultLabel_->setClipsToBounds(true);
    // These become titles_ 0 to 3, the heading row. The empty first one stands above the column of
    // eye names, so that index and column number agree.
    for (auto [text, x] : {std::pair{"", 0}, {"球镜(S)", 1}, {"柱镜(C)", 2}, {"轴位(A)", 3}}) {
        (void)x;
        titles_.push_back(optometryCellLabel(nullptr, 12));
        titles_.back()->setText(text);
    }
    auto rightEye = optometryCellLabel(nullptr, 12);
    rightEye->setText("右眼(OD)");
    auto leftEye = optometryCellLabel(nullptr, 12);
    leftEye->setText("左眼(OS)");
    // Indexes 4 and 5 are the right and left eye, and 6 is the pupil distance caption added below.
    // A new title belongs after these, or the indexes in layoutSubviews must change with it.
    titles_.push_back(rightEye);
    titles_.push_back(leftEye);
    auto pdTitle = optometryCellLabel(nullptr, 12, ui::TextAlignment::Left);
    pdTitle->setText("瞳距(PD)");
    titles_.push_back(pdTitle);

    rightDegreeLabel_ = optometryCellLabel("rightDegreeLabel");
    rightDegreeDetailLabel_ = optometryCellLabel("rightDegreeDetailLabel", 10);
    leftDegreeLabel_ = optometryCellLabel("leftDegreeLabel");
    leftDegreeDetailLabel_ = optometryCellLabel("leftDegreeDetailLabel", 10);
    rightAstigmatismLabel_ = optometryCellLabel("rightAstigmatismLabel");
    rightAstigmatismDetailLabel_ = optometryCellLabel("rightAstigmatismDetailLabel", 10);
    leftAstigmatismLabel_ = optometryCellLabel("leftAstigmatismLabel");
    leftAstigmatismDetailLabel_ = optometryCellLabel("leftAstigmatismDetailLabel", 10);
    rightAxialLabel_ = optometryCellLabel("rightAxialLabel");
    leftAxialLabel_ = optometryCellLabel("leftAxialLabel");
    pdLabel_ = optometryCellLabel("pdLabel", 13, ui::TextAlignment::Left);

    optometryList_ = ui::View::create();
    optometryList_->setAccessibilityIdentifier("optometryList");
    optometryListImage_ = ui::ImageView::create();
    optometryListImage_->setAccessibilityIdentifier("optometryListImage");
    optometryListImage_->setContentMode(ui::ContentMode::ScaleAspectFit);
    optometryList_->addSubview(optometryListImage_);

    defauleButton_ = optometryCellButton("defauleButton", nullptr);
    setDefaultLabel_ = optometryCellLabel("setDefaultLabel", 13, ui::TextAlignment::Left);
    setDefaultLabel_->setText("设为默认");
    editButton_ = optometryCellButton("editButton", "编辑");
    deleteButton_ = optometryCellButton("deleteButton", "删除");

    // The element type is spelled out because labels, image containers and buttons share only the
    // base view type.
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
             nameLabel_, defaultLabel_, rightDegreeLabel_, rightDegreeDetailLabel_, leftDegreeLabel_,
             leftDegreeDetailLabel_, rightAstigmatismLabel_, rightAstigmatismDetailLabel_, leftAstigmatismLabel_,
             leftAstigmatismDetailLabel_, rightAxialLabel_, leftAxialLabel_, pdLabel_, optometryList_, defauleButton_,
             setDefaultLabel_, editButton_, deleteButton_}) {
        card_->addSubview(view);
    }
    for (const auto& title : titles_) card_->addSubview(title);
}

void OptometryCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    // Layout can be asked for before buildCard has finished. Any view placed below must be created
    // before deleteButton_ for this test to cover it.
    if (!deleteButton_) return; // still being built
    const double w = bounds().width();
    card_->setFrame({0, 0, w, kHeight});
    // The name takes its own width plus 2 points of slack, up to w - 90, which keeps room for the
    // badge after it. On a 375-point card the longest name is 285 wide and the badge then ends at
    // 340, inside the card.
    nameLabel_->setFrame({15, 10, std::min(w - 90, nameLabel_->sizeThatFits({w, 30}).width + 2), 30});
    defaultLabel_->setFrame({nameLabel_->frame().maxX() + 8, 16, 32, 18});
    // Four columns: eye, sphere, cylinder, axis.
    const double column = (w - 30) / 4;
    // With w = 375 a column is 86.25 wide, so column 2 starts at 15 + 172.5 = 187.5.
    auto at = [&](int col, double y, double h) { return ui::Rect{15 + col * column, y, column, h}; };
    for (int i = 0; i < 4; ++i) titles_[static_cast<std::size_t>(i)]->setFrame(at(i, 48, 20));
    // Each eye has a 36-point band, the right from 72 and the left from 112. Sphere and cylinder
    // split it into a 20-point value and a 16-point detail line, while the eye name and the axis
    // fill it whole.
    titles_[4]->setFrame(at(0, 72, 36));
    titles_[5]->setFrame(at(0, 112, 36));
    rightDegreeLabel_->setFrame(at(1, 72, 20));
    rightDegreeDetailLabel_->setFrame(at(1, 92, 16));
    rightAstigmatismLabel_->setFrame(at(2, 72, 20));
    rightAstigmatismDetailLabel_->setFrame(at(2, 92, 16));
    rightAxialLabel_->setFrame(at(3, 72, 36));
    leftDegreeLabel_->setFrame(at(1, 112, 20));
    leftDegreeDetailLabel_->setFrame(at(1, 132, 16));
    leftAstigmatismLabel_->setFrame(at(2, 112, 20));
    leftAstigmatismDetailLabel_->setFrame(at(2, 132, 16));
    leftAxialLabel_->setFrame(at(3, 112, 36));
    titles_[6]->setFrame({15, 156, 70, 24});
    pdLabel_->setFrame({85, 156, 100, 24});
    optometryList_->setFrame({15, 184, 80, 56});
    optometryListImage_->setFrame({0, 0, 80, 56});
    defauleButton_->setFrame({10, 246, 36, 36});
    setDefaultLabel_->setFrame({44, 252, 80, 24});
    // A hidden delete button gets no width, so the edit button slides into its place. With w = 375
    // edit starts at 245 beside a visible delete button and at 305 without one.
    const double deleteWidth = hideDeleteButton_ ? 0 : 60;
    deleteButton_->setFrame({w - 10 - deleteWidth, 248, deleteWidth, 32});
    editButton_->setFrame({deleteButton_->frame().x() - 60, 248, 60, 32});
}

// A null record is stored, but the views keep what they last showed. Any other record sets every
// view that depends on it, both ways, so that a reused cell shows nothing of the former one.
void OptometryCell::setOptometry(std::shared_ptr<KVROptometry> optometry) {
    optometry_ = std::move(optometry);
    if (!optometry_) return;
    const auto& record = *optometry_;
    const bool isDefault = record.isDefault;
    defauleButton_->setImage(
        ui::Image::named(isDefault ? "btn_optometry_default_select" : "btn_optometry_default_not_select"));
    defaultLabel_->setHidden(!isDefault);
    setDefaultLabel_->setTextColor(isDefault ? ui::Color::red() : ui::Color::darkGray());
    // The photo must be both present and non-empty; otherwise its area is hidden, though the
    // layout still keeps the space for it.
    const bool hasPhoto = record.optometryImage && !record.optometryImage->empty();
    optometryList_->setHidden(!hasPhoto);
    if (hasPhoto) {
        optometryListImage_->setImageWithURL(*record.optometryImage, ui::Image::named("placeholder"));
    } else {
        // Stops a load begun for the former record from putting its photo back after the image is
        // cleared.
        optometryListImage_->cancelImageLoad();
        optometryListImage_->setImage(nullptr);
    }
    // Each sphere and cylinder value feeds two labels, the value itself and the smaller detail
    // line under it. Axis and pupil distance have one label each.
    leftDegreeLabel_->setText(OptometryValueTexts::symbolsDouble(record.leftDegree));
    rightDegreeLabel_->setText(OptometryValueTexts::symbolsDouble(record.rightDegree));
    leftAstigmatismLabel_->setText(OptometryValueTexts::symbolsDouble(record.leftAstigmatism));
    rightAstigmatismLabel_->setText(OptometryValueTexts::symbolsDouble(record.rightAstigmatism));
    leftDegreeDetailLabel_->setText(OptometryValueTexts::formatTheDegree(record.leftDegree));
    rightDegreeDetailLabel_->setText(OptometryValueTexts::formatTheDegree(record.rightDegree));
    leftAstigmatismDetailLabel_->setText(OptometryValueTexts::formatTheAstigmatism(record.leftAstigmatism));
    rightAstigmatismDetailLabel_->setText(OptometryValueTexts::formatTheAstigmatism(record.rightAstigmatism));
    leftAxialLabel_->setText(OptometryValueTexts::axisText(record.leftAxial));
    rightAxialLabel_->setText(OptometryValueTexts::axisText(record.rightAxial));
    pdLabel_->setText(OptometryValueTexts::pdText(record.pd));
    nameLabel_->setText(record.name.value_or(""));
    // The badge sits 8 points after the name, so a name of another length needs new frames.
    setNeedsLayout();
}

// The flag is kept because layoutSubviews needs it: hiding the button alone would leave a 60-point
// gap to the right of the edit button.
void OptometryCell::setHideDeleteButton(bool hide) {
    hideDeleteButton_ = hide;
    deleteButton_->setHidden(hide);
    setNeedsLayout();
}

// Only reports the tap. The icon and badge stay as they are until setOptometry is called again
// with the changed record.
void OptometryCell::defaultChangeAction() {
    if (auto delegate = delegate_.lock()) delegate->defauleChanged(*this);
}

void OptometryCell::editAction() {
    if (auto delegate = delegate_.lock()) delegate->editCell(*this);
}

// Asks first and returns at once; the answer comes later through the click handler.
void OptometryCell::deleteAction() {
    auto alert = ui::AlertView::create(kDeleteAlertTitle, kDeleteAlertMessage, {}, std::string("取消"), {"确定"});
    // The cell may be gone by the time the alert is answered, so the handler holds it weakly and
    // then does nothing.
    std::weak_ptr<ui::View> weakCell = weak_from_this();
    alert->setClickHandler([weakCell](ui::AlertView&, int buttonIndex) {
        // Index 1 is the confirm button; cancelling, or any other index, leaves the record alone.
        if (buttonIndex != 1) return;
        auto self = std::dynamic_pointer_cast<OptometryCell>(weakCell.lock());
        if (!self) return;
        // The delegate is looked up when the answer arrives, not when the button was tapped, so
        // one replaced or released in between is respected.
        if (auto delegate = self->delegate_.lock()) delegate->deleteCell(*self);
    });
    alert->show();
}
