/*
 * Runs the lens chooser, where a prescription and a lens are picked and handed back together. Two
 * requests fill two JSON arrays, each shown by its own grid inside one scroll view; a tag tells
 * the shared grid callbacks which array to use. The prescription area shows either saved cards or
 * the entry form, and each switch or new list leads to a new layout. Two optional indexes hold the
 * picks and drive the look of the confirm button. Confirming joins both picks into one lens
 * record, leaves the screen and calls the opener's block.
 */
#include "app/product/GlassSelectedViewController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/account/KVRLoginMaster.h"
#include "app/api/KvrApi.h"
#include "app/api/records/KVRGlassSelectedInfo.h"
#include "app/api/records/KVROptometry.h"
#include "app/api/records/KVRUser.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/HomeWebViewController.h"
#include "app/kit/UIColorHelp.h"
#include "app/kit/UIViewControllerLoading.h"
#include "app/product/CheckButton.h"
#include "app/product/GlassUploadViewController.h"
#include "app/product/OptometryFooterView.h"
#include "app/product/OptometryImageCell.h"
#include "app/product/OptometryTextCell.h"
#include "app/product/OptometryValueList.h"
#include "app/product/OptometryValueTexts.h"
#include "app/product/SelectedGlassCell.h"
#include "platform/base/Utf16Text.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableViewCell.h"

namespace {

std::shared_ptr<ui::Label> chooserLabel(const ui::Rect& frame, const std::string& text, double size,
                                        const char* identifier = nullptr) {
    auto label = ui::Label::create(frame);
    label->setText(text);
    label->setFont(ui::Font::systemFont(size));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setTextColor(UIColorHelp::colorFromHexString("#383131"));
    if (identifier) label->setAccessibilityIdentifier(identifier);
    return label;
}

// The look of the shop's filter buttons: grey title, red when selected, a thin border that turns red.
std::shared_ptr<ui::Button> chooserFilterButton(const std::string& title) {
    auto button = ui::Button::create(ui::ButtonType::Custom);
    button->setTitle(title, ui::ControlState::Normal);
    button->setTitleColor(UIColorHelp::colorFromHexString("#868686"), ui::ControlState::Normal);
    button->setTitleColor(UIColorHelp::colorFromHexString("#fd6262"), ui::ControlState::Selected);
    button->titleLabel()->setFont(ui::Font::systemFont(14));
    button->setBackgroundColor(ui::Color::clear());
    button->setBorderWidth(1);
    button->setBorderColor(UIColorHelp::colorFromHexString("#ededed"));
    button->setCornerRadius(2);
    button->setClipsToBounds(true);
    return button;
}

// The border has no colour per state, so it is changed together with the selected flag. This only
// alters the look; the button still takes taps.
void chooserFilterButtonSelect(ui::Button& button, bool selected) {
    button.setSelected(selected);
    button.setBorderColor(UIColorHelp::colorFromHexString(selected ? "#fd6262" : "#ededed"));
}

} // namespace

// Both lists start as empty arrays rather than null, so size and empty checks work before any
// answer has arrived.
GlassSelectedViewController::GlassSelectedViewController()
    : optometryArray_(std::make_unique<base::Json>(base::Json::array())),
      glassArray_(std::make_unique<base::Json>(base::Json::array())) {}

GlassSelectedViewController::~GlassSelectedViewController() = default;

// Nothing is put between host and path, so the path must start with a slash.
std::string GlassSelectedViewController::helpPageURL(const std::string& path) {
    return std::string("https://") + KELVORA_REACHABILITY_HOST_VALUE + path;
}

// Decides between the photo card and the text card. A missing address, or one shorter than 8
// UTF-16 units, counts as no photo, so 7 units still give a text card.
bool GlassSelectedViewController::isPhotoPrescription(const KVROptometry& optometry) {
    return optometry.optometryImage && base::utf16Length(*optometry.optometryImage) >= 8;
}

void GlassSelectedViewController::viewDidLoad() {
    closeOnUserChange(*this);
    // The views must be built first, because the following calls use them without null checks. The
    // list requests come last, since the prescription one refreshes the layout at once when nobody
    // is logged in.
    buildScreen();
    optometryCollectionView_->setHidden(true);
    addOptometryView_->setHidden(true);
    p_updateSureButtonState();
    buildForm();
    p_initAddOptometryView();
    p_getOptometryList();
    p_getGlassList();
}

void GlassSelectedViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // Paired with leave in viewWillDisappear; both go through the same member, so keep the two
    // calls together when changing either.
    hiddenBar_.hide(*this);
}

void GlassSelectedViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    hiddenBar_.leave(*this);
}

// Makes one of the two grids. The tag chosen here is what the data and selection callbacks test
// later, and it also decides whether the section has a footer (prescriptions) or a header
// (lenses). The height starts at 0 and is set once the number of rows is known.
std::shared_ptr<ui::CollectionView> GlassSelectedViewController::makeGrid(int tag) {
    const double W = ui::Screen::main().size().width;
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    layout->setItemSize({W, tag == kOptometryTag ? kOptometryItemHeight : kGlassItemHeight});
    if (tag == kOptometryTag) {
        layout->setFooterReferenceSize({W, kFooterHeight});
    } else {
        layout->setHeaderReferenceSize({W, kFooterHeight});
    }
    auto grid = ui::CollectionView::create({0, 0, W, 0}, layout);
    grid->setTag(tag);
    grid->setBackgroundColor(ui::Color::clear());
    // The outer scroll view moves both grids as one page, so a grid must not scroll by itself and
    // has to be given its full content height.
    grid->setScrollEnabled(false);
    // The weak pointer can be locked only when a shared pointer already owns the screen, so grids
    // cannot be wired from the constructor.
    if (auto self = std::dynamic_pointer_cast<GlassSelectedViewController>(weak_from_this().lock())) {
        grid->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(self));
        grid->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(self));
    }
    if (tag == kOptometryTag) {
        grid->registerCell(OptometryTextCell::kReuseIdentifier,
                           [](const std::string&) { return OptometryTextCell::create(); });
        grid->registerCell(OptometryImageCell::kReuseIdentifier,
                           [](const std::string&) { return OptometryImageCell::create(); });
        grid->registerSupplementaryView(ui::CollectionViewFlowLayout::kSectionFooter, OptometryFooterView::kReuseIdentifier,
                                        [](const std::string&, const std::string&) {
                                            return std::make_shared<OptometryFooterView>();
                                        });
    } else {
        grid->registerCell(SelectedGlassCell::kReuseIdentifier,
                           [](const std::string&) { return SelectedGlassCell::create(); });
        grid->registerSupplementaryView(ui::CollectionViewFlowLayout::kSectionHeader, "GlassHeaderView",
                                        [](const std::string&, const std::string&) {
                                            return std::make_shared<ui::CollectionReusableView>();
                                        });
    }
    return grid;
}

void GlassSelectedViewController::buildScreen() {
    const double W = ui::Screen::main().size().width;
    const double H = ui::Screen::main().size().height;
    view()->setBackgroundColor(ui::Color::fromRGB255(245, 245, 245));
    // The buttons belong to views of this screen, so their actions hold it weakly and do nothing
    // once it is gone.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto wire = [weak](const std::shared_ptr<ui::Button>& button, void (GlassSelectedViewController::*method)()) {
        button->addAction(ui::ControlEvent::TouchUpInside, [weak, method](ui::Control&) {
            if (auto self = std::dynamic_pointer_cast<GlassSelectedViewController>(weak.lock())) ((*self).*method)();
        });
    };

    titleView_ = ui::View::create({0, 0, W, 64});
    titleView_->setBackgroundColor(ui::Color::white());
    titleView_->setAccessibilityIdentifier("titleView");
    titleView_->addSubview(chooserLabel({60, 20, W - 120, 44}, "选择镜片", 17));
    auto backButton = ui::Button::create(ui::ButtonType::Custom, {0, 20, 44, 44});
    backButton->setImage(ui::Image::named("navi_back"));
    backButton->setAccessibilityIdentifier("backButtonClicked");
    wire(backButton, &GlassSelectedViewController::backButtonClicked);
    titleView_->addSubview(backButton);
    view()->addSubview(titleView_);

    // Fills the space between the 64 high title bar and the 50 high confirm bar; a screen 667 high
    // leaves 553.
    scrollView_ = ui::ScrollView::create({0, 64, W, H - 64 - 50});
    scrollView_->setAccessibilityIdentifier("scrollView");
    if (auto self = std::dynamic_pointer_cast<GlassSelectedViewController>(weak_from_this().lock())) {
        // The cast to CollectionViewDelegate names the base through which the screen is converted
        // to a ScrollViewDelegate.
        scrollView_->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(std::static_pointer_cast<ui::CollectionViewDelegate>(self)));
    }
    view()->addSubview(scrollView_);

    howToFillOPtometryView_ = ui::View::create({0, 0, W, 44});
    howToFillOPtometryView_->setBackgroundColor(ui::Color::white());
    howToFillOPtometryView_->setAccessibilityIdentifier("howToFillOPtometryView");
    auto guide = chooserLabel({10, 0, 100, 44}, "验光单", 14);
    guide->setTextAlignment(ui::TextAlignment::Left);
    howToFillOPtometryView_->addSubview(guide);
    auto guideLink = ui::Button::create(ui::ButtonType::Custom, {W - 175, 0, 120, 44});
    guideLink->setTitle(std::string("如何填写验光单？"));
    guideLink->setTitleColor(UIColorHelp::colorFromHexString("#868686"));
    guideLink->titleLabel()->setFont(ui::Font::systemFont(12));
    guideLink->setAccessibilityIdentifier("howToFillOptometryButtonClicked");
    wire(guideLink, &GlassSelectedViewController::howToFillOptometryButtonClicked);
    howToFillOPtometryView_->addSubview(guideLink);
    scrollView_->addSubview(howToFillOPtometryView_);

    // The form starts at the same height as the prescription grid below. They take the same place,
    // so only one of them may be visible at a time.
    addOptometryView_ = ui::View::create({0, howToFillOPtometryView_->frame().maxY(), W, 330});
    addOptometryView_->setBackgroundColor(ui::Color::white());
    addOptometryView_->setAccessibilityIdentifier("addOptometryView");
    scrollView_->addSubview(addOptometryView_);
    cameraButton_ = ui::Button::create(ui::ButtonType::Custom, {W - 50, 4, 40, 36});
    cameraButton_->setTitle(std::string("拍照"));
    cameraButton_->setTitleColor(UIColorHelp::colorFromHexString("#fc6262"));
    cameraButton_->titleLabel()->setFont(ui::Font::systemFont(12));
    cameraButton_->setAccessibilityIdentifier("cameraButton");
    wire(cameraButton_, &GlassSelectedViewController::cameraButtonClicked);
    // Stays hidden until the first refresh, which shows it only together with the form.
    cameraButton_->setHidden(true);
    howToFillOPtometryView_->addSubview(cameraButton_);

    sureView_ = ui::View::create({0, H - 50, W, 50});
    sureView_->setBackgroundColor(ui::Color::white());
    sureView_->setAccessibilityIdentifier("sureView");
    sureButton_ = chooserFilterButton("确定");
    sureButton_->setFrame({20, 5, W - 40, 40});
    sureButton_->setAccessibilityIdentifier("sureButton");
    wire(sureButton_, &GlassSelectedViewController::sureButtonClicked);
    sureView_->addSubview(sureButton_);
    view()->addSubview(sureView_);

    optometryCollectionView_ = makeGrid(kOptometryTag);
    glassCollectionView_ = makeGrid(kGlassTag);
    optometryCollectionView_->setFrame({0, howToFillOPtometryView_->frame().maxY(), W, 0});
    glassCollectionView_->setFrame({0, optometryCollectionView_->frame().maxY(), W, 0});
    scrollView_->addSubview(optometryCollectionView_);
    scrollView_->addSubview(glassCollectionView_);
}

// A missing app delegate or user counts as logged out.
bool GlassSelectedViewController::p_isLogin() const {
    auto delegate = AppDelegate::appDelegate();
    auto user = delegate ? delegate->user() : nullptr;
    return user && user->isLogin;
}

// Parses the entry on each call instead of keeping record objects. An index outside the list gives
// null, which callers must handle: the grid falls back to a blank record, and confirming stops.
std::shared_ptr<KVROptometry> GlassSelectedViewController::optometryAt(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= optometryArray_->size()) return nullptr;
    return KVROptometry::optometryWithDictionary((*optometryArray_)[static_cast<std::size_t>(index)]);
}

void GlassSelectedViewController::p_getOptometryList() {
    // Logged out, no request is sent and the layout is refreshed straight away. With no records
    // loaded that shows the entry form.
    if (!p_isLogin()) {
        p_refreshUIIsAddOptometryView(false);
        return;
    }
    // Numbers the requests so that only the latest answer counts. If two calls get numbers 1 and
    // 2, answer 1 is dropped even when it arrives last.
    const std::uint64_t request = ++optometryRequest_;
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    KvrApi::sharedKvrApi().getOptometryListNewCallback(
        [weak, request](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<GlassSelectedViewController>(weak.lock());
            // Checked before the loading display is hidden, so an outdated answer does not remove
            // the display of a newer request.
            if (!self || request != self->optometryRequest_) return;
            UIViewControllerLoading::hideAllHUD(*self);
            // On failure the old list, choice and layout stay as they were.
            if (error || !data || !data->is_array()) return;
            base::Json entries = base::Json::array();
            for (const auto& entry : *data) {
                // Entries that are not objects are dropped, so row numbers refer to this filtered
                // list and not to positions in the answer.
                if (entry.is_object()) entries.push_back(entry);
            }
            *self->optometryArray_ = std::move(entries);
            // An old index could point past the end of the new list, so the first record is chosen
            // again, or none if the list is empty. This has to precede the refresh, which updates
            // the confirm button from the index.
            self->optometryIndexPath_.reset();
            if (!self->optometryArray_->empty()) self->optometryIndexPath_ = 0;
            self->p_refreshUIIsAddOptometryView(false);
            self->optometryCollectionView_->reloadData();
        });
}

void GlassSelectedViewController::p_getGlassList() {
    // Has its own counter, so a new prescription request does not make a lens answer outdated.
    // Unlike the prescriptions, lenses are loaded without a login check.
    const std::uint64_t request = ++glassRequest_;
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    KvrApi::sharedKvrApi().getGlassLensesListNewWithProductId(
        base::Json(productId), [weak, request](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<GlassSelectedViewController>(weak.lock());
            if (!self || request != self->glassRequest_) return;
            UIViewControllerLoading::hideAllHUD(*self);
            if (error || !data || !data->is_array()) return;
            base::Json entries = base::Json::array();
            for (const auto& entry : *data) {
                if (entry.is_object()) entries.push_back(entry);
            }
            *self->glassArray_ = std::move(entries);
            // Same rule as for prescriptions: the first lens is chosen by default, and an empty
            // list leaves no choice.
            self->glassIndexPath_.reset();
            if (!self->glassArray_->empty()) self->glassIndexPath_ = 0;
            // Keeps the current mode when lenses arrive. With two saved records and the form open,
            // cardMode_ is false, so true is passed and the layout stays on the form instead of
            // making room for cards.
            self->p_recalculateHeightIsAddOptometryView(!self->cardMode_ && !self->optometryArray_->empty());
            self->glassCollectionView_->reloadData();
        });
}

void GlassSelectedViewController::p_refreshUIIsAddOptometryView(bool addOptometry) {
    // Cards need at least one record and no wish to add another. An empty list therefore leads to
    // the form even when false is passed.
    cardMode_ = !optometryArray_->empty() && !addOptometry;
    optometryCollectionView_->setHidden(!cardMode_);
    addOptometryView_->setHidden(cardMode_);
    cameraButton_->setHidden(cardMode_);
    p_recalculateHeightIsAddOptometryView(addOptometry);
}

// Stacks the guide row, then cards or form, then lenses, and sizes the scroll content to fit. It
// does not change which prescription view is visible, so the flag must agree with the mode already
// set.
void GlassSelectedViewController::p_recalculateHeightIsAddOptometryView(bool addOptometry) {
    const double W = ui::Screen::main().size().width;
    const bool cards = !optometryArray_->empty() && !addOptometry;
    const double guideBottom = howToFillOPtometryView_->frame().maxY();
    double h1 = 0;
    if (cards) {
        // Full height of the rows plus the footer, needed because the grid itself does not scroll.
        h1 = static_cast<float>(optometryArray_->size() * kOptometryItemHeight + kFooterHeight);
        optometryCollectionView_->setFrame({0, guideBottom, W, h1});
    }
    double h2 = 0;
    // Without lenses the grid is hidden and h2 stays 0, so its old frame adds nothing to the
    // content height.
    glassCollectionView_->setHidden(glassArray_->empty());
    if (!glassArray_->empty()) {
        h2 = static_cast<float>(glassArray_->size() * kGlassItemHeight + kFooterHeight);
        // The lens grid starts 10 below whichever prescription view is in use. With the form at
        // its built height of 330 under the 44 high guide, that is 374 + 10 = 384.
        const double above = cards ? optometryCollectionView_->frame().maxY() : addOptometryView_->frame().maxY();
        glassCollectionView_->setFrame({0, above + 10, W, h2});
    }
    const double guide = howToFillOPtometryView_->frame().height();
    // The extra 100 covers the gap of 10 and leaves room at the end. With a form 330 high and no
    // lenses the result is 0 + 330 + 44 + 100 = 474.
    const double height = cards ? h1 + h2 + guide + 100 : h2 + addOptometryView_->frame().height() + guide + 100;
    scrollView_->setContentSize({W, height});
    p_updateSureButtonState();
}

void GlassSelectedViewController::p_updateSureButtonState() {
    // The button looks active only when both indexes are set. It is never disabled here, so
    // sureButtonClicked repeats the checks itself.
    chooserFilterButtonSelect(*sureButton_, optometryIndexPath_.has_value() && glassIndexPath_.has_value());
}

// --- Grids.

int GlassSelectedViewController::numberOfItems(ui::CollectionView& grid, int) {
    // Any tag other than kOptometryTag is treated as the lens grid, here and in the other grid
    // callbacks.
    return static_cast<int>(grid.tag() == kOptometryTag ? optometryArray_->size() : glassArray_->size());
}

std::shared_ptr<ui::CollectionViewCell> GlassSelectedViewController::cellForItem(ui::CollectionView& grid,
                                                                                const ui::IndexPath& indexPath) {
    const int item = indexPath.row;
    if (grid.tag() == kOptometryTag) {
        auto record = optometryAt(item);
        // A row outside the list still needs a cell, so a blank record stands in and is drawn as a
        // text card or photo card like any other.
        if (!record) record = std::make_shared<KVROptometry>();
        const bool chosen = optometryIndexPath_ && *optometryIndexPath_ == item;
        if (isPhotoPrescription(*record)) {
            auto cell = std::dynamic_pointer_cast<OptometryImageCell>(
                grid.dequeueReusableCell(OptometryImageCell::kReuseIdentifier, indexPath));
            if (!cell) cell = OptometryImageCell::create();
            cell->setBackgroundColor(ui::Color::white());
            std::weak_ptr<ui::ViewController> weak = weak_from_this();
            // Set each time the cell is handed out, because a reused cell may carry the block of
            // another row. The row is stored before zooming, since the viewer only knows its own
            // single picture and not the row it came from.
            cell->p_imagePanGesture([weak, item] {
                if (auto self = std::dynamic_pointer_cast<GlassSelectedViewController>(weak.lock())) {
                    self->photoBrowserIndexPath_ = item;
                    self->p_zoomPhoto();
                }
            });
            cell->setCellWithInfo(*record);
            cell->p_setSelected(chosen);
            return cell;
        }
        auto cell = std::dynamic_pointer_cast<OptometryTextCell>(
            grid.dequeueReusableCell(OptometryTextCell::kReuseIdentifier, indexPath));
        if (!cell) cell = OptometryTextCell::create();
        cell->setBackgroundColor(ui::Color::white());
        cell->setCellWithInfo(*record);
        cell->p_setSelected(chosen);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<SelectedGlassCell>(
        grid.dequeueReusableCell(SelectedGlassCell::kReuseIdentifier, indexPath));
    if (!cell) cell = SelectedGlassCell::create();
    cell->setBackgroundColor(ui::Color::white());
    // Only the first lens goes without a price label. The flag is set for every row because a cell
    // reused from row 0 would otherwise keep its label hidden.
    cell->priceLabel()->setHidden(item == 0);
    if (item >= 0 && static_cast<std::size_t>(item) < glassArray_->size()) {
        auto lens = KVRGlassSelectedInfo::glassSelectedInfoWithDictionary((*glassArray_)[static_cast<std::size_t>(item)]);
        cell->setCellWithInfo(*lens);
    }
    cell->p_setSelected(glassIndexPath_ && *glassIndexPath_ == item);
    return cell;
}

std::shared_ptr<ui::CollectionReusableView> GlassSelectedViewController::viewForSupplementaryElement(
    ui::CollectionView& grid, const std::string& kind, const ui::IndexPath& indexPath) {
    const double W = ui::Screen::main().size().width;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    if (grid.tag() == kOptometryTag) {
        auto footer = grid.dequeueReusableSupplementaryView(kind, OptometryFooterView::kReuseIdentifier, indexPath);
        if (!footer) return nullptr;
        footer->setBackgroundColor(ui::Color::white());
        // A reused footer still holds the button from its last use, so it is emptied before a new
        // one is added. The loop walks over a copy, as removing views while reading the live list
        // would disturb it.
        for (auto subviews = footer->subviews(); const auto& subview : subviews) subview->removeFromSuperview();
        auto add = ui::Button::create(ui::ButtonType::Custom, {W - 120, 5, 110, 40});
        add->setBackgroundColor(ui::Color::clear());
        add->titleLabel()->setFont(ui::Font::systemFont(14));
        add->setTitle(std::string("新增验光单"));
        add->setTitleColor(UIColorHelp::colorFromHexString("#868686"));
        add->setImage(ui::Image::named("glass_add"));
        // The negative left inset moves the picture away from the title to leave a gap.
        add->setImageEdgeInsets({0, -15, 0, 0});
        add->setAccessibilityIdentifier("addOptometryButtonClicked");
        add->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
            if (auto self = std::dynamic_pointer_cast<GlassSelectedViewController>(weak.lock())) {
                self->addOptometryButtonClicked();
            }
        });
        footer->addSubview(add);
        return footer;
    }
    // The name must match the one registered in makeGrid. That registration creates a plain view,
    // so its content is added here on each use.
    auto header = grid.dequeueReusableSupplementaryView(kind, "GlassHeaderView", indexPath);
    if (!header) return nullptr;
    header->setBackgroundColor(ui::Color::white());
    for (auto subviews = header->subviews(); const auto& subview : subviews) subview->removeFromSuperview();
    auto label = chooserLabel({10, 5, 100, 40}, "可选镜片", 14);
    label->setTextAlignment(ui::TextAlignment::Left);
    header->addSubview(label);
    auto how = ui::Button::create(ui::ButtonType::Custom, {W - 100, 5, 100, 40});
    how->setTitle(std::string("如何选择镜片？"));
    how->setTitleColor(UIColorHelp::colorFromHexString("#868686"));
    how->titleLabel()->setFont(ui::Font::systemFont(12));
    how->setAccessibilityIdentifier("howSelectedGlassButtonClicked");
    how->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<GlassSelectedViewController>(weak.lock())) {
            self->howSelectedGlassButtonClicked();
        }
    });
    header->addSubview(how);
    auto line = ui::View::create({5, 49, W - 10, 1});
    line->setBackgroundColor(UIColorHelp::colorFromHexString("#e9e9e9"));
    header->addSubview(line);
    return header;
}

void GlassSelectedViewController::didSelectItem(ui::CollectionView& grid, const ui::IndexPath& indexPath) {
    const int item = indexPath.row;
    // The index is checked before it is stored, so a choice made here lies within its list.
    // Tapping the chosen row again keeps it chosen; there is no way to unselect.
    if (grid.tag() == kOptometryTag) {
        if (item < 0 || static_cast<std::size_t>(item) >= optometryArray_->size()) return;
        optometryIndexPath_ = item;
    } else {
        if (item < 0 || static_cast<std::size_t>(item) >= glassArray_->size()) return;
        glassIndexPath_ = item;
    }
    // Reloading redraws both the row that lost the mark and the one that gained it; the other grid
    // is not affected.
    grid.reloadData();
    p_updateSureButtonState();
}

// --- Confirm, back, help pages, photo.

void GlassSelectedViewController::sureButtonClicked() {
    if (optometryArray_->empty() || glassArray_->empty() || !optometryIndexPath_ || !glassIndexPath_) return;
    // The lens index is tested here because the array is read directly below; the prescription
    // index is tested inside optometryAt.
    if (static_cast<std::size_t>(*glassIndexPath_) >= glassArray_->size()) return;
    auto prescription = optometryAt(*optometryIndexPath_);
    if (!prescription) return;
    auto lens = KVRGlassSelectedInfo::glassSelectedInfoWithDictionary((*glassArray_)[static_cast<std::size_t>(*glassIndexPath_)]);
    // The prescription travels to the opener only as its number, written as text into the lens
    // record.
    lens->optometryId = std::to_string(prescription->optometryId);
    // Leaving may release this screen, so the block is copied to a local first and no member is
    // used after back(). The block runs once the leave has been started, not before.
    auto block = glassSelectedBlock_;
    back();
    if (block) block(lens);
}

void GlassSelectedViewController::backButtonClicked() { back(); }

// Works for both ways of opening the screen: popped when it is in a navigation stack, otherwise
// dismissed.
void GlassSelectedViewController::back() {
    if (auto navigation = navigationController()) {
        navigation->popViewController(true);
    } else {
        dismissViewController(true);
    }
}

void GlassSelectedViewController::p_goToWebViewControllerWithURLString(const std::string& url, const std::string& title) {
    auto page = std::dynamic_pointer_cast<HomeWebViewController>(
        ui::Storyboard::named(HomeWebViewController::kStoryboardName)->instantiate("HomeWebViewController"));
    auto navigation = navigationController();
    // Does nothing when the storyboard gives another type or when there is no navigation stack to
    // push onto.
    if (!page || !navigation) return;
    // Title and address are set before the push, so the page has them by the time it appears.
    page->setWebTitle(title);
    page->setWebURLString(url);
    navigation->pushViewController(page, true);
}

void GlassSelectedViewController::howToFillOptometryButtonClicked() {
    p_goToWebViewControllerWithURLString(helpPageURL("/appStaticWebPage/writeOptometry/list.html"), "如何填写验光单");
}

void GlassSelectedViewController::howSelectedGlassButtonClicked() {
    p_goToWebViewControllerWithURLString(helpPageURL("/appStaticWebPage/selectLens/list.html"), "如何选择镜片");
}

// Shows one picture, whose row must already be in photoBrowserIndexPath_. The data source is set
// before show so that the viewer can ask for its picture from the start.
void GlassSelectedViewController::p_zoomPhoto() {
    photoBrowser_ = ui::ImageViewer::create();
    photoBrowser_->setImageCount(1);
    if (auto self = std::dynamic_pointer_cast<GlassSelectedViewController>(weak_from_this().lock())) {
        photoBrowser_->setDataSource(std::weak_ptr<ui::ImageViewerDataSource>(self));
    }
    photoBrowser_->show();
}

std::shared_ptr<ui::Image> GlassSelectedViewController::placeholderImageForIndex(ui::ImageViewer&, int) {
    return ui::Image::named("placeholder");
}

std::optional<std::string> GlassSelectedViewController::highQualityImageURLForIndex(ui::ImageViewer&, int) {
    // The viewer's own index is ignored, as it counts pictures in the viewer and not rows. If the
    // stored row is no longer in the list, no address is returned.
    auto record = optometryAt(photoBrowserIndexPath_);
    return record ? record->optometryImage : std::nullopt;
}

void GlassSelectedViewController::cameraButtonClicked() {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The upload screen is opened from the login callback, so nothing is pushed if the login is
    // refused or the screen has gone meanwhile.
    KVRLoginMaster::executionWithCurrentVC(shared_from_this(), [weak](bool isLogin) {
        auto self = std::dynamic_pointer_cast<GlassSelectedViewController>(weak.lock());
        if (!self || !isLogin) return;
        auto upload = std::dynamic_pointer_cast<GlassUploadViewController>(
            ui::Storyboard::named(GlassUploadViewController::kStoryboardName)->instantiate(GlassUploadViewController::kIdentifier));
        auto navigation = self->navigationController();
        if (!upload || !navigation) return;
        // The upload screen keeps this block, so it captures the chooser weakly instead of reusing
        // the locked pointer above. It is set before the push, so it is in place before a photo
        // can be chosen.
        upload->glassUploadImageBlock([weak](const std::string& url) {
            auto screen = std::dynamic_pointer_cast<GlassSelectedViewController>(weak.lock());
            if (!screen) return;
            // The address is stored first, so that it is in place when the request to add the
            // prescription starts.
            screen->optometryImageString_ = url;
            screen->p_requestAddOptometry();
        });
        navigation->pushViewController(upload, true);
    });
}
