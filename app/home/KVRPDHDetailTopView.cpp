/*
 * Lays out the top bar and keeps one selected position for its title strip. New functions arrive
 * through setPhdMoreInfos, which clears the selection and reloads; cells are then filled from the
 * list and selected_. Taps on a cell's button, item selection by the collection view and calls
 * from outside meet in select, which repaints the old and new titles and reports the function
 * through block. Build the bar with create, because the constructor makes no subviews.
 */
#include "app/home/KVRPDHDetailTopView.h"

#include "app/api/records/KVRPDHMoreInfo.h"
#include "app/home/KVRPDHDetailTopTitleCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

KVRPDHDetailTopView::KVRPDHDetailTopView() : ui::View({0, 0, ui::Screen::main().size().width, kHeight}) {}

std::shared_ptr<KVRPDHDetailTopView> KVRPDHDetailTopView::create() {
    auto view = std::make_shared<KVRPDHDetailTopView>();
    // initUI calls shared_from_this, which needs a shared_ptr to own the object already, so it
    // can't run in the constructor.
    view->initUI();
    return view;
}

void KVRPDHDetailTopView::initUI() {
    const double width = frame().size.width;
    setBackgroundColor(ui::Color::white());
    setAccessibilityIdentifier("topView");
    addSubview(ui::View::create({0, 0, width, 20}));
    contentView_ = ui::View::create({0, 20, width, kHeight - 20});
    addSubview(contentView_);
    const double bandHeight = kHeight - 20;
    auto divider = ui::View::create({0, bandHeight - 0.5, width, 0.5});
    divider->setBackgroundColor(ui::Color::fromRGB255(210, 210, 210));
    contentView_->addSubview(divider);

    auto backImage = ui::Image::named("tip_back");
    const double pictureWidth = backImage ? backImage->size().width : 12;
    // The button is three picture widths wide and starts one width before x 18, so a centred
    // picture sits at 18: for a width of 12 the button spans 6 to 42 and the picture 18 to 30.
    backButton_ = ui::Button::create(ui::ButtonType::Custom, {18 - pictureWidth, 0, 3 * pictureWidth, bandHeight});
    backButton_->setImage(backImage, ui::ControlState::Normal);
    backButton_->setShowsTouchWhenHighlighted(true);
    backButton_->setAccessibilityIdentifier("backButton");
    contentView_->addSubview(backButton_);

    const double stripX = backButton_->frame().origin.x + backButton_->frame().size.width + 10;
    const double stripWidth = width - stripX - 54;
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setScrollDirection(ui::ScrollDirection::Horizontal);
    layout->setMinimumLineSpacing(10);
    layout->setMinimumInteritemSpacing(0);
    // Three items and two gaps of 10 fill the strip: on a screen 320 wide with a picture of 12,
    // the strip starts at 52, is 214 wide and has items of about 64.7.
    layout->setItemSize({(stripWidth - 20) / 3, bandHeight});
    titlesCollectionView_ = ui::CollectionView::create({stripX, 0, stripWidth, bandHeight}, layout);
    titlesCollectionView_->setBackgroundColor(ui::Color::clear());
    titlesCollectionView_->setShowsHorizontalScrollIndicator(false);
    titlesCollectionView_->setAccessibilityIdentifier("titlesCollectionView");
    auto self = shared_from_this();
    titlesCollectionView_->setDataSource(std::dynamic_pointer_cast<ui::CollectionViewDataSource>(self));
    titlesCollectionView_->setDelegate(std::dynamic_pointer_cast<ui::CollectionViewDelegate>(self));
    titlesCollectionView_->registerCell(KVRPDHDetailTopTitleCell::kReuseIdentifier, [](const std::string&) {
        return std::make_shared<KVRPDHDetailTopTitleCell>();
    });
    contentView_->addSubview(titlesCollectionView_);
}

void KVRPDHDetailTopView::setPhdMoreInfos(std::vector<std::shared_ptr<KVRPDHMoreInfo>> infos) {
    phdMoreInfos_ = std::move(infos);
    // No position matches -1, so selecting index 0 next counts as a change and is reported.
    selected_ = -1;
    titlesCollectionView_->reloadData();
}

int KVRPDHDetailTopView::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(phdMoreInfos_.size()); }

std::shared_ptr<ui::CollectionViewCell> KVRPDHDetailTopView::cellForItem(ui::CollectionView& collectionView,
                                                                         const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KVRPDHDetailTopTitleCell>(
        collectionView.dequeueReusableCell(KVRPDHDetailTopTitleCell::kReuseIdentifier, indexPath));
    const auto item = static_cast<std::size_t>(indexPath.item());
    if (!cell || item >= phdMoreInfos_.size()) return cell;
    const auto& info = phdMoreInfos_[item];
    // A missing info or title gives an empty text. Cells are reused, so title, index, state and
    // block are set again here.
    cell->setTitle(info ? info->function_tittle.value_or("") : "");
    cell->setIndex(indexPath.item());
    cell->setStateSelected(indexPath.item() == selected_);
    std::weak_ptr<KVRPDHDetailTopView> weak = std::static_pointer_cast<KVRPDHDetailTopView>(shared_from_this());
    cell->block = [weak](std::int64_t index) {
        if (auto self = weak.lock()) self->didSelectedAtIndex(index);
    };
    return cell;
}

void KVRPDHDetailTopView::didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) {
    collectionView.deselectItem(indexPath, false);
    didSelectedAtIndex(indexPath.item());
}

void KVRPDHDetailTopView::didSelectedAtIndex(std::int64_t index) { select(index, false); }

void KVRPDHDetailTopView::setIndexSelected(std::int64_t index) { select(index, true); }

void KVRPDHDetailTopView::select(std::int64_t index, bool centre) {
    if (index < 0 || index >= static_cast<std::int64_t>(phdMoreInfos_.size()) || index == selected_) return;
    const auto cellAt = [this](std::int64_t position) {
        return std::dynamic_pointer_cast<KVRPDHDetailTopTitleCell>(
            titlesCollectionView_->cellForItem(ui::IndexPath::forItem(static_cast<int>(position), 0)));
    };
    // A title that has no cell at the moment is skipped; cellForItem gives it the right state from
    // selected_ later.
    if (auto old = cellAt(selected_)) old->setStateSelected(false);
    // Set before the report: a handler that calls setIndexSelected with the same index returns at
    // the first check instead of looping.
    selected_ = index;
    if (auto now = cellAt(index)) now->setStateSelected(true);
    if (centre) {
        titlesCollectionView_->scrollToItem(ui::IndexPath::forItem(static_cast<int>(index), 0),
                                            ui::CollectionViewScrollPosition::CenteredHorizontally, true);
    }
    // The copy keeps the function alive while it runs, even if the handler replaces block.
    auto report = block;
    if (report) report(phdMoreInfos_[static_cast<std::size_t>(index)]);
}
