/*
 * Builds a filter panel and keeps the picks in two layers: the confirmed pair parameter_ and
 * selectBrandArray_, and the working pair tempParameter_ and tempSelectBrandArray_ that the
 * buttons and brand tiles edit. The setters copy confirmed state into the working pair and repaint
 * the buttons from it; confirming copies the other way and then closes through the presenter.
 * Option buttons are tied to stored values by their tags, so tags, value lists and price bands
 * have to agree. Fold state affects heights alone, which the layout pass turns into frames from
 * top to bottom.
 */
#include "app/mall/KVRFilterPopupView.h"

#include <algorithm>
#include <cmath>

#include "app/api/records/KVRBrand.h"
#include "app/kit/KVRPopupPresenter.h"
#include "app/mall/KVRMallFilterBrandCollectionViewCell.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/ViewController.h"

namespace {

constexpr double kPopupPanelWidth = 300;
constexpr double kPopupButtonHeight = 28;
// A 28-point button plus an 8-point gap, the same gap the brand grid uses as its line spacing; the
// height sums below count on both staying equal to 36.
constexpr double kPopupRowStep = 36;
constexpr double kPopupLabelHeight = 20;
constexpr double kPopupBottomHeight = 44;
constexpr int kPopupColumns = 3;

std::shared_ptr<ui::Label> popupSectionLabel(const std::string& text) {
    auto label = ui::Label::create();
    label->setText(text);
    label->setFont(ui::Font::systemFont(13));
    label->setTextColor(ui::Color::fromRGB255(134, 134, 134));
    return label;
}

// Rounds up to whole rows of three: 8 options give (8 + 2) / 3 = 3 rows, 2 give 1, and 0 gives 0,
// so callers that want at least one row must enforce it themselves.
int popupRows(std::size_t count) { return static_cast<int>((count + kPopupColumns - 1) / kPopupColumns); }

} // namespace

// Values a gender pick can be restored from. They equal the button tags written as text, and "0",
// stored when nothing is picked, is absent so that it matches no button.
const std::vector<std::string>& KVRFilterPopupView::genderArray() {
    static const std::vector<std::string> kValues = {"1", "2"};
    return kValues;
}
// One entry per price button, equal to its tag; 3 and 4 are not used. The count also sets the
// unfolded height of the price section, so a new band needs an entry here, a button in create and
// a row in the band table of priceTouchDownAction.
const std::vector<std::string>& KVRFilterPopupView::priceArray() {
    static const std::vector<std::string> kValues = {"1", "2", "5", "6", "7", "8", "9", "10"};
    return kValues;
}
const std::vector<std::string>& KVRFilterPopupView::glassSpeciesArray() {
    static const std::vector<std::string> kValues = {"10", "20"};
    return kValues;
}
// Order matters here: the size buttons carry tags 1, 2 and 3, which stand for positions in this
// list, so "l" belongs to tag 1 and "s" to tag 3.
const std::vector<std::string>& KVRFilterPopupView::glassFrameUnitArray() {
    static const std::vector<std::string> kValues = {"l", "m", "s"};
    return kValues;
}

// Leaves the subviews unbuilt; create does that, because wiring the buttons needs an object
// already owned by a shared_ptr.
KVRFilterPopupView::KVRFilterPopupView(const ui::Rect& frame) : ui::View(frame) {}

// At 195 points wide the panel is narrower than its 300-point maximum, so until the frame grows it
// fills the view and leftView has zero width.
std::shared_ptr<KVRFilterPopupView> KVRFilterPopupView::defaultPopupView() { return create({0, 0, 195, 210}); }

// Makes one button per tag and title pair and routes its touch-down to the given member function.
// Positions are left to the layout pass, which follows the order of the options.
std::shared_ptr<ui::View> KVRFilterPopupView::p_makeGroup(const std::vector<std::pair<int, std::string>>& options,
                                                          void (KVRFilterPopupView::*action)(ui::Button&)) {
    auto group = ui::View::create();
    // shared_from_this requires an owning shared_ptr, so this cannot run from the constructor. The
    // weak pointer keeps the buttons, which the popup owns through its view tree, from owning the
    // popup in return.
    std::weak_ptr<KVRFilterPopupView> weakSelf = std::static_pointer_cast<KVRFilterPopupView>(shared_from_this());
    for (const auto& [tag, title] : options) {
        auto button = std::make_shared<KVRMallFilterButton>();
        button->setTag(tag);
        button->setTitle(title);
        button->titleLabel()->setFont(ui::Font::systemFont(13));
        button->setAccessibilityIdentifier(title);
        button->addAction(ui::ControlEvent::TouchDown, [weakSelf, action](ui::Control& control) {
            auto self = weakSelf.lock();
            auto* tapped = dynamic_cast<ui::Button*>(&control);
            if (self && tapped) ((*self).*action)(*tapped);
        });
        group->addSubview(button);
    }
    return group;
}

// The way to get a usable popup: it builds the view tree, connects the actions, and finally loads
// the working state into the buttons. No frames are set here, since sizes depend on the bounds at
// layout time.
std::shared_ptr<KVRFilterPopupView> KVRFilterPopupView::create(const ui::Rect& frame) {
    auto popup = std::make_shared<KVRFilterPopupView>(frame);
    std::weak_ptr<KVRFilterPopupView> weakSelf = popup;
    auto& p = *popup;
    p.setBackgroundColor(ui::Color::clear());
    p.leftView_ = ui::Button::create(ui::ButtonType::Custom);
    p.leftView_->setAccessibilityIdentifier("leftView");
    p.leftView_->addAction(ui::ControlEvent::TouchDown, [weakSelf](ui::Control&) {
        if (auto self = weakSelf.lock()) self->leftViewTouchDownAction();
    });
    p.innerView_ = ui::View::create();
    p.innerView_->setBackgroundColor(ui::Color::fromRGB255(255, 255, 255));
    p.scrollView_ = ui::ScrollView::create();

    p.genderLabel_ = popupSectionLabel("性别");
    p.genderView_ = p.p_makeGroup({{1, "男"}, {2, "女"}}, &KVRFilterPopupView::genderTouchDownAction);
    p.filterPriceView_ = ui::View::create();
    // Clipping is what makes folding work: every price row is always placed, and a shorter section
    // frame hides the rows below the first. The brand section relies on the same thing.
    p.filterPriceView_->setClipsToBounds(true);
    p.priceLabel_ = popupSectionLabel("价格");
    p.priceView_ = p.p_makeGroup({{1, "30以下"}, {2, "30-100"}, {5, "100-199"}, {6, "200-299"}, {7, "300-399"},
                                  {8, "400-599"}, {9, "600-999"}, {10, "1000以上"}},
                                 &KVRFilterPopupView::priceTouchDownAction);
    p.speciesLabel_ = popupSectionLabel("类型");
    p.glassSpeciesView_ = p.p_makeGroup({{10, "光学镜"}, {20, "太阳镜"}}, &KVRFilterPopupView::glassSpeciesTouchDownAction);
    p.sizeLabel_ = popupSectionLabel("镜框尺寸");
    // These tags are positions in glassFrameUnitArray, unlike the other groups, whose tags are the
    // stored values themselves.
    p.glassFrameUnitView_ =
        p.p_makeGroup({{1, "大框"}, {2, "中框"}, {3, "小框"}}, &KVRFilterPopupView::glassFrameSizeTouchDownAction);
    p.filterBrandView_ = ui::View::create();
    p.filterBrandView_->setClipsToBounds(true);
    p.brandLabel_ = popupSectionLabel("品牌");

    // Iterates over the addresses of the two members because both are still null and are assigned
    // inside the loop. Tag 0 means folded, which unfoldAction reads to decide the direction of the
    // next tap.
    for (auto* unfold : {&p.priceUnfoldButton_, &p.brandUnfoldButton_}) {
        *unfold = std::make_shared<KVRMallButton>();
        (*unfold)->setTitle("展开");
        (*unfold)->setTitle("收起", ui::ControlState::Selected);
        (*unfold)->titleLabel()->setFont(ui::Font::systemFont(12));
        (*unfold)->setTag(0);
        (*unfold)->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control& control) {
            auto self = weakSelf.lock();
            auto* tapped = dynamic_cast<ui::Button*>(&control);
            if (self && tapped) self->unfoldAction(*tapped);
        });
    }
    p.priceUnfoldButton_->setAccessibilityIdentifier("priceUnfoldButton");
    p.brandUnfoldButton_->setAccessibilityIdentifier("brandUnfoldButton");

    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setMinimumInteritemSpacing(0);
    layout->setMinimumLineSpacing(8);
    p.collectionView_ = ui::CollectionView::create({}, layout);
    p.collectionView_->setAccessibilityIdentifier("collectionView");
    p.collectionView_->setBackgroundColor(ui::Color::fromRGB255(255, 255, 255));
    // The grid is given its full height by the layout pass and scrolls along with the outer scroll
    // view, so it must not scroll on its own.
    p.collectionView_->setScrollEnabled(false);
    p.collectionView_->registerCell(KVRMallFilterBrandCollectionViewCell::kReuseIdentifier,
                                    [](const std::string&) { return KVRMallFilterBrandCollectionViewCell::create(); });
    p.collectionView_->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(popup));
    p.collectionView_->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegate>(popup));

    p.resetButton_ = ui::Button::create(ui::ButtonType::Custom);
    p.resetButton_->setTitle("重置");
    p.resetButton_->setAccessibilityIdentifier("resetButton");
    p.resetButton_->setTitleColor(ui::Color::fromRGB255(56, 49, 49));
    p.resetButton_->setBorderWidth(1);
    p.resetButton_->setBorderColor(ui::Color::fromRGB255(134, 134, 134));
    p.resetButton_->setCornerRadius(2);
    p.resetButton_->setClipsToBounds(true);
    p.confirmButton_ = ui::Button::create(ui::ButtonType::Custom);
    p.confirmButton_->setTitle("确定");
    p.confirmButton_->setAccessibilityIdentifier("confirmButton");
    p.confirmButton_->setTitleColor(ui::Color::fromRGB255(180, 148, 103));
    p.confirmButton_->setBorderWidth(1);
    p.confirmButton_->setBorderColor(ui::Color::fromRGB255(180, 148, 103));
    p.confirmButton_->setCornerRadius(2);
    p.confirmButton_->setClipsToBounds(true);
    p.resetButton_->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control&) {
        if (auto self = weakSelf.lock()) self->cancelButtonClicked();
    });
    p.confirmButton_->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control&) {
        if (auto self = weakSelf.lock()) self->confirmButtonClicked();
    });

    p.filterPriceView_->addSubview(p.priceLabel_);
    p.filterPriceView_->addSubview(p.priceUnfoldButton_);
    p.filterPriceView_->addSubview(p.priceView_);
    p.filterBrandView_->addSubview(p.brandLabel_);
    p.filterBrandView_->addSubview(p.brandUnfoldButton_);
    p.filterBrandView_->addSubview(p.collectionView_);
    for (const auto& sub : std::initializer_list<std::shared_ptr<ui::View>>{
             p.genderLabel_, p.genderView_, p.filterPriceView_, p.speciesLabel_, p.glassSpeciesView_, p.sizeLabel_,
             p.glassFrameUnitView_, p.filterBrandView_}) {
        p.scrollView_->addSubview(sub);
    }
    p.innerView_->addSubview(p.scrollView_);
    p.innerView_->addSubview(p.resetButton_);
    p.innerView_->addSubview(p.confirmButton_);
    p.addSubview(p.leftView_);
    p.addSubview(p.innerView_);
    // Runs once the groups exist, since p_selectInGroup skips a null group. The working parameter
    // is filled first because p_initView reads it to select buttons.
    p.p_initTempParameter();
    p.p_initView();
    return popup;
}

// --- Confirmed and working state.

void KVRFilterPopupView::setParameter(std::shared_ptr<KVRMallParameter> parameter) {
    parameter_ = std::move(parameter);
    p_initTempParameter();
    p_initView();
}

// Drops null entries, which lets cellForItem dereference any element without a check. Unconfirmed
// brand picks fall back to the confirmed ones, while the other working options stay as they are.
void KVRFilterPopupView::setBrandArray(std::vector<std::shared_ptr<KVRBrand>> brands) {
    brandArray_.clear();
    for (auto& brand : brands) {
        if (brand) brandArray_.push_back(std::move(brand));
    }
    // The unfolded brand height depends on the number of brands, so it has to be computed again in
    // the next layout pass.
    constraintsBuilt_ = false;
    p_initView();
    setNeedsLayout();
}

// Sets the confirmed brands and restarts the working ones from them. Null entries are kept here,
// which is why the code that walks the selection checks each one.
void KVRFilterPopupView::setSelectBrandArray(std::vector<std::shared_ptr<KVRBrand>> brands) {
    selectBrandArray_ = std::move(brands);
    p_initView();
}

// Copies the parameter by value, so later taps edit the copy and leave the owner's object alone.
void KVRFilterPopupView::p_initTempParameter() {
    tempParameter_ = parameter_ ? *parameter_ : KVRMallParameter();
}

// Brings the screen in line with the working parameter and the confirmed brands.
void KVRFilterPopupView::p_initView() {
    // Must come before the reload, because the cells ask p_tempHolds whether to appear selected.
    tempSelectBrandArray_ = selectBrandArray_;
    if (collectionView_) collectionView_->reloadData();
    p_selectInGroup(genderView_, tempParameter_.gender, genderArray(), false);
    p_selectInGroup(priceView_, tempParameter_.option, priceArray(), false);
    p_selectInGroup(glassSpeciesView_, tempParameter_.type, glassSpeciesArray(), false);
    p_selectInGroup(glassFrameUnitView_, tempParameter_.size, glassFrameUnitArray(), true);
}

// Deselects the whole group, then selects the button for the stored value. A missing value, or one
// outside the list such as "0" or an empty string, leaves the group with nothing selected.
void KVRFilterPopupView::p_selectInGroup(const std::shared_ptr<ui::View>& group,
                                         const std::optional<std::string>& value,
                                         const std::vector<std::string>& values, bool byPosition) {
    if (!group) return;
    for (const auto& sub : group->subviews()) {
        if (auto button = std::dynamic_pointer_cast<ui::Button>(sub)) button->setSelected(false);
    }
    if (!value) return;
    auto found = std::find(values.begin(), values.end(), *value);
    if (found == values.end()) return;
    // By position, size "m" is at index 1 and gives tag 2; otherwise price "5" gives tag 5
    // directly. stoi parses a list entry rather than the incoming value, so lists used without
    // byPosition must hold numbers only.
    const int tag = byPosition ? static_cast<int>(found - values.begin()) + 1 : std::stoi(*found);
    if (auto button = buttonInGroup(group, tag)) button->setSelected(true);
}

// Returns the first button with the tag, or null if the group is null or has no such button.
// Subviews that are not buttons are passed over.
std::shared_ptr<ui::Button> KVRFilterPopupView::buttonInGroup(const std::shared_ptr<ui::View>& group, int tag) const {
    if (!group) return nullptr;
    for (const auto& sub : group->subviews()) {
        auto button = std::dynamic_pointer_cast<ui::Button>(sub);
        if (button && button->tag() == tag) return button;
    }
    return nullptr;
}

// --- Option taps change only the working copy.

void KVRFilterPopupView::p_toggleInGroup(ui::Button& button) {
    if (auto parent = button.superview()) {
        for (const auto& sub : parent->subviews()) {
            auto other = std::dynamic_pointer_cast<ui::Button>(sub);
            if (other && other.get() != &button) other->setSelected(false);
        }
    }
    button.setSelected(!button.isSelected());
}

void KVRFilterPopupView::genderTouchDownAction(ui::Button& button) {
    p_toggleInGroup(button);
    // "0" records that no gender is picked; it is not in genderArray, so restoring it selects
    // nothing.
    tempParameter_.gender = button.isSelected() ? std::to_string(button.tag()) : "0";
}

void KVRFilterPopupView::glassSpeciesTouchDownAction(ui::Button& button) {
    p_toggleInGroup(button);
    tempParameter_.type = button.isSelected() ? std::to_string(button.tag()) : "0";
}

void KVRFilterPopupView::glassFrameSizeTouchDownAction(ui::Button& button) {
    p_toggleInGroup(button);
    if (!button.isSelected()) {
        tempParameter_.size = "";
        return;
    }
    const int tag = button.tag();
    // Turns the tag back into its list entry, for example tag 2 into index 1, "m". The range check
    // keeps the index inside the three entries.
    if (tag >= 1 && tag <= 3) tempParameter_.size = glassFrameUnitArray()[static_cast<std::size_t>(tag - 1)];
}

// Keeps the option and its two bounds in step: a pick writes all three, and undoing it empties all
// three. Tag 5, for instance, stores option "5" with bounds "100" and "199".
void KVRFilterPopupView::priceTouchDownAction(ui::Button& button) {
    p_toggleInGroup(button);
    if (!button.isSelected()) {
        tempParameter_.option = "";
        tempParameter_.priceMin = "";
        tempParameter_.priceMax = "";
        return;
    }
    // Tag, lower bound, upper bound. An empty string marks an open end: the first band has no
    // minimum and the last no maximum.
    static const std::vector<std::tuple<int, const char*, const char*>> kBands = {
        {1, "", "30"},      {2, "30", "100"},   {5, "100", "199"}, {6, "200", "299"},
        {7, "300", "399"}, {8, "400", "599"}, {9, "600", "999"}, {10, "1000", ""}};
    tempParameter_.option = std::to_string(button.tag());
    for (const auto& [tag, low, high] : kBands) {
        if (tag == button.tag()) {
            tempParameter_.priceMin = low;
            tempParameter_.priceMax = high;
        }
    }
}

// --- Brands.

bool KVRFilterPopupView::p_tempHolds(const KVRBrand& brand) const {
    return std::any_of(tempSelectBrandArray_.begin(), tempSelectBrandArray_.end(),
                       [&](const auto& held) { return held && held->brandID == brand.brandID; });
}

// Applies a tile's new state to the working brands. Deselecting removes every entry with that ID;
// nothing reaches selectBrandArray_ until the user confirms.
void KVRFilterPopupView::p_brandTapped(const std::shared_ptr<KVRBrand>& brand, bool selected) {
    if (!brand) return;
    if (!selected) {
        std::erase_if(tempSelectBrandArray_, [&](const auto& held) { return held && held->brandID == brand->brandID; });
        return;
    }
    // A brand held alone gives way to the tapped one, and its tile shows it; otherwise the tapped one is added.
    std::vector<ui::IndexPath> reload;
    if (tempSelectBrandArray_.size() == 1) {
        const auto& held = tempSelectBrandArray_.front();
        // The path is copied before the clear below, which destroys the element that held refers
        // to.
        if (held && held->indexPath) reload.push_back(*held->indexPath);
        tempSelectBrandArray_.clear();
    }
    tempSelectBrandArray_.push_back(brand);
    // The path is the one cellForItem recorded; a brand that has none is still picked, but no tile
    // is reloaded for it.
    if (brand->indexPath) reload.push_back(*brand->indexPath);
    if (collectionView_ && !reload.empty()) collectionView_->reloadItems(reload);
}

int KVRFilterPopupView::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(brandArray_.size()); }

// Fills a tile from the brand at its index and links its callback to p_brandTapped. An index
// outside the list returns the dequeued cell without filling it.
std::shared_ptr<ui::CollectionViewCell> KVRFilterPopupView::cellForItem(ui::CollectionView& collectionView,
                                                                        const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KVRMallFilterBrandCollectionViewCell>(
        collectionView.dequeueReusableCell(KVRMallFilterBrandCollectionViewCell::kReuseIdentifier, indexPath));
    if (!cell || indexPath.item() < 0 || static_cast<std::size_t>(indexPath.item()) >= brandArray_.size()) return cell;
    auto brand = brandArray_[static_cast<std::size_t>(indexPath.item())];
    // Remembers where the brand is shown so that p_brandTapped can reload just that tile.
    brand->indexPath = indexPath;
    cell->setBrand(brand);
    cell->setButtonSelected(p_tempHolds(*brand));
    std::weak_ptr<KVRFilterPopupView> weakSelf = std::static_pointer_cast<KVRFilterPopupView>(shared_from_this());
    std::weak_ptr<KVRBrand> weakBrand = brand;
    // Both captures are weak: the popup owns the collection view that shows the cell, so a strong
    // capture of the popup would form an ownership cycle.
    cell->block = [weakSelf, weakBrand](bool selected) {
        auto self = weakSelf.lock();
        auto tapped = weakBrand.lock();
        if (self && tapped) self->p_brandTapped(tapped, selected);
    };
    return cell;
}

std::optional<ui::Size> KVRFilterPopupView::sizeForItem(ui::CollectionView&, const ui::IndexPath&) {
    const double panel = innerView_->bounds().width();
    // For a 300-point panel this gives 260 / 3 - 1, about 85.7, so three tiles take 257 of the
    // grid's 270 points and a fourth cannot fit. Before the first layout the panel width may be
    // zero and the formula negative, hence the floor of 1.
    return ui::Size{std::max(1.0, (panel - 40) / kPopupColumns - 1), kPopupButtonHeight};
}

// --- Folding.

void KVRFilterPopupView::p_initConstraint() {
    if (constraintsBuilt_) return;
    constraintsBuilt_ = true;
    // Eight prices make 3 rows: 3 * 36 + 10 + 20 = 138, enough for the group, which starts at 26
    // and is 108 high.
    priceUnfoldHeight_ = popupRows(priceArray().size()) * kPopupRowStep + 10 + kPopupLabelHeight;
    // Seven brands make 3 rows: 108 + 30 + 20 = 158. An empty list still counts as one row, giving
    // 86.
    brandUnfoldHeight_ = std::max(1, popupRows(brandArray_.size())) * kPopupRowStep + 30 + kPopupLabelHeight;
}

// Serves both fold buttons; one that is not the brand button is taken as the price button. The
// tag, the selected state that switches the title, and the flag read by the layout change together
// and must stay in agreement.
void KVRFilterPopupView::unfoldAction(ui::Button& button) {
    const bool brand = &button == brandUnfoldButton_.get();
    bool& unfolded = brand ? brandUnfolded_ : priceUnfolded_;
    if (button.tag() == 0) {
        button.setTag(1);
        button.setSelected(true);
        unfolded = true;
    } else {
        button.setTag(0);
        button.setSelected(false);
        unfolded = false;
    }
    setNeedsLayout();
    // Applies the new heights at once instead of waiting for the next layout pass.
    layoutIfNeeded();
}

// --- Layout only places the views; it never touches the picks.

void KVRFilterPopupView::layoutSubviews() {
    ui::View::layoutSubviews();
    const double w = bounds().width();
    const double h = bounds().height();
    const double panelWidth = std::min(w, kPopupPanelWidth);
    leftView_->setFrame({0, 0, w - panelWidth, h});
    innerView_->setFrame({w - panelWidth, 0, panelWidth, h});
    // Has to precede the section frames, which read the cached unfolded heights.
    p_initConstraint();
    scrollView_->setFrame({0, 0, panelWidth, h - kPopupBottomHeight - 10});
    const double inner = panelWidth - 30;
    const double buttonWidth = (inner - 2 * 5) / kPopupColumns;
    // Lays a group out in three columns and returns its bottom edge. With a 300-point panel,
    // buttons are (270 - 10) / 3, about 86.7 wide; index 4 lands in row 1, column 1, at x of about
    // 91.7 and y of 36.
    auto placeGroup = [&](const std::shared_ptr<ui::View>& group, double y) {
        int index = 0;
        for (const auto& sub : group->subviews()) {
            const int row = index / kPopupColumns;
            const int column = index % kPopupColumns;
            sub->setFrame({column * (buttonWidth + 5), row * kPopupRowStep, buttonWidth, kPopupButtonHeight});
            ++index;
        }
        const double height = popupRows(group->subviews().size()) * kPopupRowStep;
        group->setFrame({15, y, inner, height});
        return y + height;
    };
    double y = 10;
    genderLabel_->setFrame({15, y, inner, kPopupLabelHeight});
    y = placeGroup(genderView_, y + kPopupLabelHeight + 6);

    // Label, gap and a single row: 20 + 6 + 36 = 62 points.
    const double foldedPrice = kPopupLabelHeight + 6 + kPopupRowStep;
    const double priceHeight = priceUnfolded_ ? priceUnfoldHeight_ : foldedPrice;
    filterPriceView_->setFrame({0, y, panelWidth, priceHeight});
    priceLabel_->setFrame({15, 0, inner - 60, kPopupLabelHeight});
    priceUnfoldButton_->setFrame({panelWidth - 65, 0, 50, kPopupLabelHeight});
    // The returned edge is ignored because it covers all the rows; the section advances y by its
    // own height, which is smaller when folded.
    placeGroup(priceView_, kPopupLabelHeight + 6);
    y += priceHeight;

    speciesLabel_->setFrame({15, y, inner, kPopupLabelHeight});
    y = placeGroup(glassSpeciesView_, y + kPopupLabelHeight + 6);
    sizeLabel_->setFrame({15, y, inner, kPopupLabelHeight});
    y = placeGroup(glassFrameUnitView_, y + kPopupLabelHeight + 6);

    const double foldedBrand = kPopupLabelHeight + 6 + kPopupRowStep;
    const double brandHeight = brandUnfolded_ ? brandUnfoldHeight_ : foldedBrand;
    filterBrandView_->setFrame({0, y, panelWidth, brandHeight});
    brandLabel_->setFrame({15, 0, inner - 60, kPopupLabelHeight});
    brandUnfoldButton_->setFrame({panelWidth - 65, 0, 50, kPopupLabelHeight});
    auto layout = std::dynamic_pointer_cast<ui::CollectionViewFlowLayout>(collectionView_->collectionViewLayout());
    if (layout) layout->setSectionInset({2, 0, 2, 0});
    // Sized for every row even when folded, with the section's clipping hiding the rest.
    collectionView_->setFrame({15, kPopupLabelHeight + 4, inner, std::max(1, popupRows(brandArray_.size())) * kPopupRowStep + 4});
    y += brandHeight;
    // With both sections folded, y runs 10, 72, 134, 196, 258, 320, so the content is 330 high
    // including the bottom margin.
    scrollView_->setContentSize({panelWidth, y + 10});

    // Three 15-point margins surround two equal buttons: at 300 points each is 127.5 wide,
    // starting at 15 and 157.5.
    const double half = (panelWidth - 45) / 2;
    resetButton_->setFrame({15, h - kPopupBottomHeight - 5, half, kPopupBottomHeight - 6});
    confirmButton_->setFrame({30 + half, h - kPopupBottomHeight - 5, half, kPopupBottomHeight - 6});
}

// --- Reset, confirm and closing.

void KVRFilterPopupView::cancelButtonClicked() {
    // Clears the picks on screen; the owner's parameter and brands change only when the user confirms.
    tempSelectBrandArray_.clear();
    isConfirm_ = false;
    // "0" and the empty strings are the same no-choice values the option taps store, so the calls
    // below find no match and just deselect.
    tempParameter_.gender = "0";
    tempParameter_.type = "0";
    tempParameter_.priceMax = "";
    tempParameter_.priceMin = "";
    tempParameter_.option = "";
    tempParameter_.size = "";
    tempParameter_.brandId = "";
    p_selectInGroup(genderView_, tempParameter_.gender, genderArray(), false);
    p_selectInGroup(priceView_, tempParameter_.option, priceArray(), false);
    p_selectInGroup(glassSpeciesView_, tempParameter_.type, glassSpeciesArray(), false);
    p_selectInGroup(glassFrameUnitView_, tempParameter_.size, glassFrameUnitArray(), true);
    // Comes after the brand list is emptied, so the tiles query p_tempHolds again and appear
    // unselected.
    if (collectionView_) collectionView_->reloadData();
}

// Promotes the working picks to confirmed ones and closes. The result goes into a new parameter
// object, so one passed in earlier through setParameter is not modified.
void KVRFilterPopupView::confirmButtonClicked() {
    selectBrandArray_ = tempSelectBrandArray_;
    auto confirmed = std::make_shared<KVRMallParameter>(tempParameter_);
    std::string ids;
    for (const auto& brand : selectBrandArray_) {
        if (!brand) continue;
        // The separator is added only after a first ID, and null entries are skipped: IDs 3 and 7
        // give "3-7", and no brands give an empty string.
        if (!ids.empty()) ids += "-";
        ids += std::to_string(brand->brandID);
    }
    confirmed->brandId = ids;
    parameter_ = confirmed;
    tempParameter_ = *confirmed;
    // The flag and the confirmed values are all set before the dismissal starts, so anything it
    // triggers already sees the final state.
    isConfirm_ = true;
    dismissAction();
}

// Closes without confirming: parameter_ and selectBrandArray_ keep their last confirmed values.
void KVRFilterPopupView::leftViewTouchDownAction() {
    tempSelectBrandArray_.clear();
    isConfirm_ = false;
    dismissAction();
}

// Shared exit of the dismiss methods. A negative number asks for the presenter's own default, and
// other values are cast back to its Animation enum, so pass only values taken from it. If the
// parent controller is gone, nothing happens.
void KVRFilterPopupView::p_close(int animation) {
    auto parent = parentVC.lock();
    if (!parent) return;
    if (animation < 0) {
        KVRPopupPresenter::dismissPopupView(parent);
    } else {
        KVRPopupPresenter::dismissPopupView(parent, static_cast<KVRPopupPresenter::Animation>(animation));
    }
}

void KVRFilterPopupView::dismissAction() { p_close(-1); }
void KVRFilterPopupView::dismissViewFadeAction() { p_close(static_cast<int>(KVRPopupPresenter::Animation::Fade)); }
void KVRFilterPopupView::dismissViewSlideAction() {
    p_close(static_cast<int>(KVRPopupPresenter::Animation::SlideBottom));
}
void KVRFilterPopupView::dismissViewSpringAction() { p_close(static_cast<int>(KVRPopupPresenter::Animation::Spring)); }
void KVRFilterPopupView::dismissViewDropAction() { p_close(static_cast<int>(KVRPopupPresenter::Animation::Drop)); }
