/*
 * Shows the hot products in a grid and reports taps and a pull down to a weakly held delegate.
 * loadData() replaces dataArr_ and reloads; the item count, the cells and the tapped product are
 * all read from that array, so an item index means the same product in each of them. create() has
 * to be used, since the grid is built and connected after construction.
 */
#include "app/home/KVRHomeTipsList.h"

#include "app/home/HomeReplyValues.h"
#include "app/home/tipCell.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Screen.h"

KVRHomeTipsList::KVRHomeTipsList()
    : ui::View({0, 0, ui::Screen::main().size().width, ui::Screen::main().size().height - 49}) {}

std::shared_ptr<KVRHomeTipsList> KVRHomeTipsList::create() {
    auto page = std::make_shared<KVRHomeTipsList>();
    page->initUI();
    return page;
}

void KVRHomeTipsList::initUI() {
    const double W = ui::Screen::main().size().width;
    const double pageHeight = ui::Screen::main().size().height - 49;
    const auto background = ui::Color::fromRGB255(250, 249, 249);
    setBackgroundColor(background);
    setAccessibilityIdentifier("tipsListView");
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setMinimumLineSpacing(5);
    layout->setMinimumInteritemSpacing(5);
    // The grid starts 64 down, the height of KVRHomeTopView, so that the bar floating above does
    // not cover the first row; on a screen 568 high it is 519 - 64 = 455 high.
    mianCollectionView_ = ui::CollectionView::create({0, 64, W, pageHeight - 64}, layout);
    mianCollectionView_->setBackgroundColor(background);
    // Lets the grid be pulled down even when its products do not fill it; otherwise a short list
    // could not give the drag that leads back to the feed.
    mianCollectionView_->setAlwaysBounceVertical(true);
    mianCollectionView_->setShowsVerticalScrollIndicator(false);
    mianCollectionView_->setAccessibilityIdentifier("mianCollectionView");
    auto self = shared_from_this();
    mianCollectionView_->setDataSource(std::dynamic_pointer_cast<ui::CollectionViewDataSource>(self));
    mianCollectionView_->setDelegate(std::dynamic_pointer_cast<ui::CollectionViewDelegate>(self));
    // The cell class has to be registered before the first dequeue in cellForItem().
    mianCollectionView_->registerCell(tipCell::kReuseIdentifier,
                                      [](const std::string&) { return std::make_shared<tipCell>(); });
    addSubview(mianCollectionView_);
}

void KVRHomeTipsList::loadData(const base::Json* hot) {
    // Leaving out the elements that are not objects shifts the indexes: in [A, 7, B] product B
    // becomes item 1.
    dataArr_ = homereply::objects(hot);
    mianCollectionView_->reloadData();
}

int KVRHomeTipsList::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(dataArr_.size()); }

std::shared_ptr<ui::CollectionViewCell> KVRHomeTipsList::cellForItem(ui::CollectionView& collectionView,
                                                                     const ui::IndexPath& indexPath) {
    auto cell =
        std::dynamic_pointer_cast<tipCell>(collectionView.dequeueReusableCell(tipCell::kReuseIdentifier, indexPath));
    const auto item = static_cast<std::size_t>(indexPath.item());
    // A negative item turns into a huge unsigned number and fails this test too; the cell is then
    // returned without new data.
    if (cell && item < dataArr_.size()) cell->setData(dataArr_[item]);
    return cell;
}

std::optional<ui::Size> KVRHomeTipsList::sizeForItem(ui::CollectionView&, const ui::IndexPath&) {
    // Two cells and the spacing of 5 fill a row exactly: at W = 320 a cell is 157.5 wide and 217.5
    // high.
    const double c = (ui::Screen::main().size().width - 5) / 2;
    return ui::Size{c, c + 60};
}

void KVRHomeTipsList::didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    if (indexPath.item() < 0 || static_cast<std::size_t>(indexPath.item()) >= dataArr_.size()) return;
    auto delegate = delegates_.lock();
    if (!delegate) return;
    const auto& product = dataArr_[static_cast<std::size_t>(indexPath.item())];
    // The id may be absent; it is passed on as it is, and the receiver decides what to do.
    delegate->tipsListDidSelectProductId(homereply::idText(homereply::member(&product, "product_id")));
}

void KVRHomeTipsList::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool) {
    // The offset is negative while the grid is pulled down, hence the sign change. On a screen 568
    // high the limit is 56.8, so an offset of -57 goes back to the feed and -56 does not.
    if (-scrollView.contentOffset().y <= ui::Screen::main().size().height / 10) return;
    if (auto delegate = delegates_.lock()) delegate->tipsListDragingFromTopToBottom();
}
