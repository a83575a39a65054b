/*
 * Shows a product's colours as a two-column grid in a side sheet and reports the one chosen. Two
 * ids carry the state: the highlighted colour and the colour last confirmed. A tap changes only
 * the first, confirming copies it to the second and tells the delegate, and restoring copies the
 * second back. Tiles take their highlight from the first id when they are built, so a change made
 * by a tap or a restore reloads the grid.
 */
#include "app/product/KVRMerchandizeSelectFrameView.h"
#include "app/product/ProductPageStyle.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"
#include "app/product/MerchandizeSelectFrameColorCell.h"
#include "app/product/MerchandizeSelectFrameHeadView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

namespace {

using product_page::kTextColor;
using product_page::kLineColor;
// Serves both the header's own frame and the size reported to the layout, so the two agree.
constexpr double kHeaderHeight = 30;

using product_page::screenWidth;

} // namespace

// Two tiles fill the grid's width less 10 points, which are left as the gap between them. When the
// screen less the strip is 320, the grid is 300 wide and each tile 145, so 290 are used and no
// third tile fits.
double KVRMerchandizeSelectFrameView::tileSide() { return (screenWidth() - kStripWidth - 30) / 2; }

KVRMerchandizeSelectFrameView::KVRMerchandizeSelectFrameView()
    : KVRSideSheetView(kTextColor, kTextColor), colorArr_(std::make_unique<base::Json>(base::Json::array())) {
    const double W = screenWidth();
    const double H = ui::Screen::main().size().height;

    // The title sits on a thin line that shows on both sides of it.
    addTitleOnLine("镜框颜色", W - 85, kTextColor);

    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setMinimumLineSpacing(1);
    layout->setMinimumInteritemSpacing(0);
    const double gridTop = kTitleBarTop + kTitleBarHeight;
    // The grid has a margin of 10 at each side and ends `kBottomBarHeight` above H, leaving room
    // for the bar below it.
    mainCollectionView_ =
        ui::CollectionView::create({10, gridTop, W - kStripWidth - 20, H - gridTop - kBottomBarHeight}, layout);
    mainCollectionView_->setBackgroundColor(ui::Color::white());
    mainCollectionView_->setShowsVerticalScrollIndicator(false);
    mainCollectionView_->registerCell(MerchandizeSelectFrameColorCell::kReuseIdentifier, [](const std::string&) {
        const double side = tileSide();
        // The same size as `sizeForItem` reports; change both together.
        return std::make_shared<MerchandizeSelectFrameColorCell>(
            ui::Rect{0, 0, side, side + MerchandizeSelectFrameColorCell::kCaptionHeight});
    });
    mainCollectionView_->registerSupplementaryView(
        ui::CollectionViewFlowLayout::kSectionHeader, MerchandizeSelectFrameHeadView::kReuseIdentifier,
        [](const std::string&, const std::string&) {
            return std::make_shared<MerchandizeSelectFrameHeadView>(
                ui::Rect{0, 0, screenWidth() - kStripWidth - 20, kHeaderHeight});
        });
    panel()->addSubview(mainCollectionView_);
}

KVRMerchandizeSelectFrameView::~KVRMerchandizeSelectFrameView() = default;

std::shared_ptr<KVRMerchandizeSelectFrameView> KVRMerchandizeSelectFrameView::create() {
    // The grid's data source and delegate are weak pointers to the sheet, which can only be made
    // once it is shared. A sheet built by the constructor alone would have no data source and show
    // no tiles.
    auto sheet = std::make_shared<KVRMerchandizeSelectFrameView>();
    sheet->mainCollectionView_->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(sheet));
    sheet->mainCollectionView_->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(sheet));
    sheet->wireActions();
    return sheet;
}

// Anything but an array becomes an empty list. This matters because the size of a JSON object is
// its member count, which would otherwise be taken for a number of tiles.
void KVRMerchandizeSelectFrameView::setColorArr(const base::Json& colorArr) {
    *colorArr_ = colorArr.is_array() ? colorArr : base::Json::array();
    mainCollectionView_->reloadData();
}

void KVRMerchandizeSelectFrameView::setDefaultColorId(const std::optional<std::string>& colorId) {
    defaultColorId_ = colorId;
    // Both ids are set, so leaving the sheet without confirming comes back to this colour.
    committedColorId_ = colorId;
}

void KVRMerchandizeSelectFrameView::enSureBtnPress() {
    // Committed first, so that a later `restoreCommittedChoice` finds both ids equal and keeps the
    // new colour. The delegate is told even when nothing is chosen, and then receives an empty
    // colour id.
    committedColorId_ = defaultColorId_;
    if (auto delegate = selectFrameDelegate()) delegate->detailSelectFrameViewWithSize(std::string(), defaultColorId_);
    hideSheet();
}

// With "3" confirmed and "5" tapped, this puts the highlight back on "3". When the ids already
// agree, the grid is not reloaded.
void KVRMerchandizeSelectFrameView::restoreCommittedChoice() {
    if (defaultColorId_ == committedColorId_) return;
    defaultColorId_ = committedColorId_;
    mainCollectionView_->reloadData();
}

int KVRMerchandizeSelectFrameView::numberOfItems(ui::CollectionView&, int) {
    return static_cast<int>(colorArr_->size());
}

std::shared_ptr<ui::CollectionViewCell> KVRMerchandizeSelectFrameView::cellForItem(ui::CollectionView& collectionView,
                                                                                  const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<MerchandizeSelectFrameColorCell>(
        collectionView.dequeueReusableCell(MerchandizeSelectFrameColorCell::kReuseIdentifier, indexPath));
    auto item = static_cast<std::size_t>(indexPath.item());
    if (!cell || item >= colorArr_->size()) return cell;
    const base::Json& entry = (*colorArr_)[item];
    cell->setData(entry);
    auto colorId = api::readScalarText(entry, "color_id");
    // Ids are compared as text, so a number 7 in the entry matches the default "7". The first test
    // is needed because two empty optionals are equal: without it, entries lacking an id would be
    // highlighted whenever nothing is chosen.
    if (defaultColorId_ && colorId == defaultColorId_) {
        cell->setSelecteStyle();
    } else {
        // Cells are reused, so one that was highlighted for another colour has to be reset
        // explicitly.
        cell->setUnSelecteStyle();
    }
    return cell;
}

std::shared_ptr<ui::CollectionReusableView> KVRMerchandizeSelectFrameView::viewForSupplementaryElement(
    ui::CollectionView& collectionView, const std::string& kind, const ui::IndexPath& indexPath) {
    auto header = std::dynamic_pointer_cast<MerchandizeSelectFrameHeadView>(collectionView.dequeueReusableSupplementaryView(
        kind, MerchandizeSelectFrameHeadView::kReuseIdentifier, indexPath));
    if (header) header->setTittle(kHeaderTitle);
    return header;
}

std::optional<ui::Size> KVRMerchandizeSelectFrameView::sizeForItem(ui::CollectionView&, const ui::IndexPath&) {
    const double side = tileSide();
    return ui::Size{side, side + MerchandizeSelectFrameColorCell::kCaptionHeight};
}

std::optional<ui::Size> KVRMerchandizeSelectFrameView::referenceSizeForHeader(ui::CollectionView&, int) {
    return ui::Size{screenWidth() - kStripWidth - 20, kHeaderHeight};
}

std::optional<double> KVRMerchandizeSelectFrameView::minimumLineSpacingForSection(ui::CollectionView&, int) {
    // Repeats the spacing set on the layout in the constructor; keep the two equal.
    return 1;
}

void KVRMerchandizeSelectFrameView::didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) {
    auto item = static_cast<std::size_t>(indexPath.item());
    if (item >= colorArr_->size()) return;
    // Tapping the highlighted colour again keeps it chosen, while tapping an entry without a
    // readable id clears the choice. The confirmed id is left alone until `enSureBtnPress`.
    defaultColorId_ = api::readScalarText((*colorArr_)[item], "color_id");
    // The old tile must lose its highlight as the new one gains it, so the whole grid is rebuilt.
    collectionView.reloadData();
}
