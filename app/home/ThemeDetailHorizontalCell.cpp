/*
 * Shows one product as a vertically scrolling grid inside a page cell that is the data source and
 * delegate of its own collection view. Filling the cell stores the picture URLs, the header
 * dictionary and the page index, then reloads; the grid's callbacks build items and header from
 * that stored state. Header buttons carry the page index in their tags and pass presses to a
 * weakly held page delegate. That delegate is copied while a header is built, so it must be set
 * before the cell is filled.
 */
#include "app/home/ThemeDetailHorizontalCell.h"

#include <nlohmann/json.hpp>

#include "app/home/ThemeDetailCell.h"
#include "app/home/ThemeDetailHeaderView.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Screen.h"

ThemeDetailHorizontalCell::ThemeDetailHorizontalCell(const ui::Rect& frame) : ui::CollectionViewCell(frame) {
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    collectionView_ = ui::CollectionView::create(bounds(), layout);
    collectionView_->setBackgroundColor(ui::Color::white());
    collectionView_->setAccessibilityIdentifier("collectionView");
    collectionView_->registerCell(ThemeDetailCell::kReuseIdentifier,
                                  [](const std::string&) { return std::make_shared<ThemeDetailCell>(); });
    collectionView_->registerSupplementaryView(
        ui::CollectionViewFlowLayout::kSectionHeader, ThemeDetailHeaderView::kReuseIdentifier,
        [](const std::string&, const std::string&) { return std::make_shared<ThemeDetailHeaderView>(); });
    contentView()->addSubview(collectionView_);
}

// The sources are connected after construction because shared_from_this() needs an owning
// shared_ptr, which does not exist while the constructor runs.
std::shared_ptr<ThemeDetailHorizontalCell> ThemeDetailHorizontalCell::create() {
    auto cell = std::make_shared<ThemeDetailHorizontalCell>();
    cell->connectSources();
    return cell;
}

// Runs its body once per cell; setCellWithDict calls it too, so a cell made without create() is
// connected at its first fill. The collection view gets weak pointers because the cell owns it,
// and strong ones would form a cycle.
void ThemeDetailHorizontalCell::connectSources() {
    if (connected_) return;
    auto self = std::static_pointer_cast<ThemeDetailHorizontalCell>(shared_from_this());
    collectionView_->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(self));
    collectionView_->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(self));
    connected_ = true;
}

void ThemeDetailHorizontalCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    collectionView_->setFrame(contentView()->bounds());
}

void ThemeDetailHorizontalCell::setCellWithDict(const base::Json& product, std::int64_t tag) {
    connectSources();
    // A reused cell still holds the previous product's pictures. Entries that are not strings are
    // skipped, so ["a", 5, "b"] gives two items.
    productImages_.clear();
    if (product.is_object()) {
        if (auto images = product.find("product_images"); images != product.end() && images->is_array()) {
            for (const auto& url : *images) {
                if (url.is_string()) productImages_.push_back(url.get<std::string>());
            }
        }
    }
    buttonTag_ = tag;
    // A non-object product becomes an empty object, which still gives the header a dictionary to
    // reset itself from.
    headerDict_ = product.is_object() ? product : base::Json::object();
    collectionView_->reloadData();
}

int ThemeDetailHorizontalCell::numberOfItems(ui::CollectionView&, int) {
    return static_cast<int>(productImages_.size());
}

std::shared_ptr<ui::CollectionViewCell> ThemeDetailHorizontalCell::cellForItem(ui::CollectionView& collectionView,
                                                                              const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<ThemeDetailCell>(
        collectionView.dequeueReusableCell(ThemeDetailCell::kReuseIdentifier, indexPath));
    const auto item = static_cast<std::size_t>(indexPath.item());
    // An index past the stored pictures returns the dequeued cell without filling it.
    if (cell && item < productImages_.size()) cell->setCellWithDict(productImages_[item]);
    return cell;
}

std::shared_ptr<ui::CollectionReusableView>
ThemeDetailHorizontalCell::viewForSupplementaryElement(ui::CollectionView& collectionView, const std::string& kind,
                                                       const ui::IndexPath& indexPath) {
    if (kind != ui::CollectionViewFlowLayout::kSectionHeader) return nullptr;
    auto header = std::dynamic_pointer_cast<ThemeDetailHeaderView>(
        collectionView.dequeueReusableSupplementaryView(kind, ThemeDetailHeaderView::kReuseIdentifier, indexPath));
    if (!header) return nullptr;
    header->setHeaderViewWithDict(headerDict_);
    // The page at index 2 gets tag 1002; the controller subtracts the same base to find the
    // product again.
    const int tag = static_cast<int>(buttonTag_) + kButtonTagBase;
    // The actions capture this weak copy and not the cell, so a press after the delegate has gone
    // does nothing.
    std::weak_ptr<ThemeDetailPageDelegate> delegate = pageDelegate_;
    for (const auto& button : {header->loveButton(), header->shareButton(), header->detailButton(),
                               header->imageMaskButton()}) {
        button->setTag(tag);
        // Headers are reused, so earlier actions are removed before new ones are added; otherwise
        // one press could reach the delegate several times.
        button->removeTarget(nullptr);
    }
    header->shareButton()->addAction(ui::ControlEvent::TouchUpInside, [delegate](ui::Control& sender) {
        if (auto target = delegate.lock()) target->shareButtonClicked(static_cast<ui::Button&>(sender));
    });
    header->detailButton()->addAction(ui::ControlEvent::TouchUpInside, [delegate](ui::Control& sender) {
        if (auto target = delegate.lock()) target->detailButtonClicked(static_cast<ui::Button&>(sender));
    });
    // Pressing the picture does the same as pressing the detail button.
    header->imageMaskButton()->addAction(ui::ControlEvent::TouchUpInside, [delegate](ui::Control& sender) {
        if (auto target = delegate.lock()) target->detailButtonClicked(static_cast<ui::Button&>(sender));
    });
    header->loveButton()->addAction(ui::ControlEvent::TouchUpInside, [delegate](ui::Control& sender) {
        if (auto target = delegate.lock()) target->loveButtonClicked(static_cast<ui::Button&>(sender));
    });
    return header;
}

std::optional<ui::Size> ThemeDetailHorizontalCell::sizeForItem(ui::CollectionView&, const ui::IndexPath&) {
    const double W = ui::Screen::main().size().width;
    return ui::Size{W, W};
}

// As tall as the page itself, so the pictures start just below the first screenful: on a 375 by
// 667 screen the header is 375 by 603.
std::optional<ui::Size> ThemeDetailHorizontalCell::referenceSizeForHeader(ui::CollectionView&, int) {
    const auto screen = ui::Screen::main().size();
    return ui::Size{screen.width, screen.height - 64};
}

std::optional<ui::Size> ThemeDetailHorizontalCell::referenceSizeForFooter(ui::CollectionView&, int) {
    return ui::Size{0, 0};
}
