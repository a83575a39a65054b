/*
 * Builds a table row that acts as data source and delegate of its own horizontal collection view.
 * loadData filters the reply into dataArr_ and triggers a reload, after which the collection view
 * asks this cell for the count, the item cells and their size. A tap travels back through
 * didSelectItem to the row's delegate as a product id. The item index is the position in the
 * filtered dataArr_, not in the array that was passed in.
 */
#include "app/home/HomeItemSpikeCell.h"

#include "app/home/HomeItemTittleView.h"
#include "app/home/HomeReplyValues.h"
#include "app/home/spikeCell.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Screen.h"

HomeItemSpikeCell::HomeItemSpikeCell() : ui::TableViewCell(ui::TableViewCellStyle::Default) {}

std::shared_ptr<HomeItemSpikeCell> HomeItemSpikeCell::create() {
    auto cell = std::make_shared<HomeItemSpikeCell>();
    // Runs after make_shared because initUI hands shared_from_this to the collection view.
    cell->initUI();
    return cell;
}

void HomeItemSpikeCell::initUI() {
    const double W = ui::Screen::main().size().width;
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    // The title bar's 40 and the strip's 125 leave 5 of the 170 points as a gap below the row.
    setFrame({0, 0, W, kRowHeight});
    setBackgroundColor(ui::Color::fromRGB255(250, 249, 249));
    contentView()->setBackgroundColor(ui::Color::fromRGB255(250, 249, 249));
    tittleView_ = HomeItemTittleView::create();
    tittleView_->setTittle(kTitle);
    contentView()->addSubview(tittleView_);

    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    // In a sideways flow the line spacing is the gap between columns, so the items stand edge to
    // edge. The strip is one item high, which leaves one item per column.
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(1);
    layout->setScrollDirection(ui::ScrollDirection::Horizontal);
    spikeCollectionView_ = ui::CollectionView::create({0, HomeItemTittleView::kHeight, W, spikeCell::kHeight}, layout);
    auto self = shared_from_this();
    // The casts go across from the cell's view base to the interfaces this class also inherits, so
    // they have to be dynamic.
    spikeCollectionView_->setDataSource(std::dynamic_pointer_cast<ui::CollectionViewDataSource>(self));
    spikeCollectionView_->setDelegate(std::dynamic_pointer_cast<ui::CollectionViewDelegate>(self));
    spikeCollectionView_->setBackgroundColor(ui::Color::white());
    spikeCollectionView_->setShowsHorizontalScrollIndicator(false);
    spikeCollectionView_->setShowsVerticalScrollIndicator(false);
    spikeCollectionView_->setAccessibilityIdentifier("spikeCollectionView");
    // The identifier has to be registered before the first dequeue, which uses the same constant
    // in cellForItem.
    spikeCollectionView_->registerCell(spikeCell::kReuseIdentifier,
                                       [](const std::string&) { return std::make_shared<spikeCell>(); });
    contentView()->addSubview(spikeCollectionView_);
}

void HomeItemSpikeCell::loadData(const base::Json* items) {
    dataArr_ = homereply::objects(items);
    // The reload comes after the array is replaced, since the count and the cells are read from
    // dataArr_.
    spikeCollectionView_->reloadData();
}

int HomeItemSpikeCell::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(dataArr_.size()); }

std::shared_ptr<ui::CollectionViewCell> HomeItemSpikeCell::cellForItem(ui::CollectionView& collectionView,
                                                                       const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<spikeCell>(
        collectionView.dequeueReusableCell(spikeCell::kReuseIdentifier, indexPath));
    if (!cell) return nullptr;
    // A negative index turns into a huge unsigned value here and fails the same bound check as one
    // past the end.
    const auto item = static_cast<std::size_t>(indexPath.item());
    if (item < dataArr_.size()) cell->setData(dataArr_[item]);
    return cell;
}

std::optional<ui::Size> HomeItemSpikeCell::sizeForItem(ui::CollectionView&, const ui::IndexPath&) {
    return ui::Size{spikeCell::kWidth, spikeCell::kHeight};
}

void HomeItemSpikeCell::didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    // Negative is tested before the cast, so an index that doesn't match the current data is
    // ignored and never reads outside the array.
    if (indexPath.item() < 0 || static_cast<std::size_t>(indexPath.item()) >= dataArr_.size()) return;
    auto delegate = selectDelegate_.lock();
    if (!delegate) return;
    const auto& item = dataArr_[static_cast<std::size_t>(indexPath.item())];
    delegate->homeItemSpikeDidSelectDelegateWithItemSpike(*this, homereply::idText(homereply::member(&item, "product_id")));
}
