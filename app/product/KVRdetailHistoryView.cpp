/*
 * Shows a horizontal strip of product tiles from a JSON list and reports the tapped one. `create`
 * builds the view, makes it the strip's data source and delegate, and connects the closing
 * gestures. `reloadData` then stores a list, from which the strip asks for its count and cells,
 * and `shown` reveals the overlay. A tap on a tile passes the product id to the delegate before
 * the overlay hides itself.
 */
#include "app/product/KVRdetailHistoryView.h"

#include <nlohmann/json.hpp>

#include "app/product/detailHistoryCell.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"

KVRdetailHistoryView::KVRdetailHistoryView()
    : ui::View({0, 64, ui::Screen::main().size().width, ui::Screen::main().size().height - 44 - 20}) {
    const double W = ui::Screen::main().size().width;
    const double w = detailHistoryCell::tileWidth();
    const double height = bounds().height();
    setBackgroundColor(ui::Color::black().withAlpha(0.5));
    setHidden(true);

    // The strip is inset by 5 points on the left and right; this white view fills those margins,
    // so that the dimmed background doesn't show beside the tiles.
    auto backing = ui::View::create({0, 0, W, w + 40});
    backing->setBackgroundColor(ui::Color::white());
    addSubview(backing);

    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setScrollDirection(ui::ScrollDirection::Horizontal);
    layout->setMinimumLineSpacing(5);
    layout->setItemSize({w, w + 40});
    collectionViews_ = ui::CollectionView::create({5, 0, W - 10, w + 40}, layout);
    collectionViews_->setBackgroundColor(ui::Color::white());
    collectionViews_->setShowsVerticalScrollIndicator(false);
    collectionViews_->registerCell(detailHistoryCell::kReuseIdentifier, [](const std::string&) {
        const double w = detailHistoryCell::tileWidth();
        return std::make_shared<detailHistoryCell>(ui::Rect{0, 0, w, w + 40});
    });
    addSubview(collectionViews_);

    // Starts 10 points below the strip and takes the rest of the height. With a tile width of 120
    // the strip ends at 160 and this area begins at 170, so a tap on the tiles doesn't reach the
    // closing gestures.
    closeArea_ = ui::View::create({0, w + 50, W, height - (w + 50)});
    closeArea_->setBackgroundColor(ui::Color::clear());
    addSubview(closeArea_);
}

KVRdetailHistoryView::~KVRdetailHistoryView() = default;

// The registrations need a shared pointer to the view, which doesn't exist inside the constructor.
// A view made without `create` has neither data source nor gestures.
std::shared_ptr<KVRdetailHistoryView> KVRdetailHistoryView::create() {
    auto view = std::make_shared<KVRdetailHistoryView>();
    view->collectionViews_->setDataSource(view);
    view->collectionViews_->setDelegate(view);
    view->wireActions();
    return view;
}

void KVRdetailHistoryView::wireActions() {
    std::weak_ptr<KVRdetailHistoryView> weakSelf = std::static_pointer_cast<KVRdetailHistoryView>(shared_from_this());
    auto close = [weakSelf](ui::GestureRecognizer&) {
        if (auto self = weakSelf.lock()) self->Hidden();
    };
    closeArea_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(close));
    auto swipe = std::make_shared<ui::SwipeGestureRecognizer>(close);
    swipe->setDirection(ui::SwipeDirection::Right);
    closeArea_->addGestureRecognizer(swipe);
}

// The list is copied, so the caller may change or drop its own afterwards. The new list has to be
// in place before the reload, which reads the count and the tiles from it.
void KVRdetailHistoryView::reloadData(const base::Json& dataArr) {
    dataArr_ = std::make_unique<base::Json>(dataArr);
    collectionViews_->reloadData();
}

void KVRdetailHistoryView::shown() { setHidden(false); }

void KVRdetailHistoryView::Hidden() { setHidden(true); }

// Gives 0 before the first list and for a value that isn't an array, so the strip then has no
// index to ask `cellForItem` for.
int KVRdetailHistoryView::itemCount() const {
    return dataArr_ && dataArr_->is_array() ? static_cast<int>(dataArr_->size()) : 0;
}

int KVRdetailHistoryView::numberOfItems(ui::CollectionView&, int) { return itemCount(); }

std::shared_ptr<ui::CollectionViewCell> KVRdetailHistoryView::cellForItem(ui::CollectionView& collectionView,
                                                                          const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<detailHistoryCell>(
        collectionView.dequeueReusableCell(detailHistoryCell::kReuseIdentifier, indexPath));
    cell->setData(dataArr_->at(static_cast<std::size_t>(indexPath.item())));
    cell->setUnSelecteStyle();
    return cell;
}

// Has to agree with the layout's item size and the frame of the registered cells, which use the
// same w by w + 40.
std::optional<ui::Size> KVRdetailHistoryView::sizeForItem(ui::CollectionView&, const ui::IndexPath&) {
    const double w = detailHistoryCell::tileWidth();
    return ui::Size{w, w + 40};
}

// An index past the end of the current list is ignored, which also covers a missing list, as the
// count is then 0.
void KVRdetailHistoryView::didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    if (indexPath.item() >= itemCount()) return;
    const base::Json* productId =
        base::objectForKeyNotNull(dataArr_->at(static_cast<std::size_t>(indexPath.item())), "product_id");
    // A copy, as the delegate may give the strip a new list while it reads the id.
    const base::Json id = productId ? *productId : base::Json();
    // The pointer leads to the local copy and is valid just for the duration of the call. A
    // product without an id is still reported, as nullptr; if the delegate is gone, the overlay
    // simply closes.
    if (auto delegate = selectDelegate()) delegate->historyDidSelectWithProId(productId ? &id : nullptr);
    Hidden();
}
