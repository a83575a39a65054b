/*
 * Lets the user pick a frame colour and one of the sizes offered for it, in a two-section
 * collection: colours in section 0, sizes in section 1. Taps change a working choice
 * (`defaultColorId_`, `defaultSizeId_`, `sizeArr_`), while `committed_` holds the last confirmed
 * one. OK and the page's setters copy the working choice into the snapshot; closing in another way
 * copies the snapshot back. The page should give the colour list before the colour id, because the
 * sizes are looked up in that list.
 */
#include "app/product/KVRdetailSelectFrameView.h"
#include "app/product/ProductPageStyle.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"
#include "app/product/detailSelectFrameColorCell.h"
#include "app/product/detailSelectFrameHeadView.h"
#include "app/product/detailSelectFrameSizeCell.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

// Snapshot for the rollback. The size list belongs to it because picking a colour replaces that
// list; the colour list is left out because picking doesn't change it.
struct KVRdetailSelectFrameView::Committed {
    std::optional<std::string> colorId;
    std::optional<std::string> sizeId;
    base::Json sizeArr = base::Json::array();
};

namespace {

using product_page::kTextColor;
using product_page::kLineColor;

const base::Json& elementAt(const base::Json& array, int index) {
    return array.at(static_cast<std::size_t>(index));
}

} // namespace

// Both lists start as empty arrays, so the count and cell methods can read them before the page
// has given data.
KVRdetailSelectFrameView::KVRdetailSelectFrameView()
    : KVRSideSheetView(ui::Color::black(), kTextColor),
      colorArr_(std::make_unique<base::Json>(base::Json::array())),
      sizeArr_(std::make_unique<base::Json>(base::Json::array())),
      committed_(std::make_unique<Committed>()) {
    const double W = ui::Screen::main().size().width;
    const double H = ui::Screen::main().size().height;

    addTitleOnLine("镜框颜色", (W - kStripWidth) / 2, kTextColor);

    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setMinimumLineSpacing(1);
    layout->setMinimumInteritemSpacing(0);
    // Fills the panel between the title bar and the bottom bar, 10 points in from each side. On a
    // 375 by 667 screen that is 310 wide and 667 - 64 - 49 = 554 high.
    mainCollectionView_ = ui::CollectionView::create(
        {10, kTitleBarTop + kTitleBarHeight, W - 65, H - 64 - kBottomBarHeight}, layout);
    mainCollectionView_->setBackgroundColor(ui::Color::white());
    mainCollectionView_->setShowsVerticalScrollIndicator(false);
    mainCollectionView_->registerCell(detailSelectFrameColorCell::kReuseIdentifier, [](const std::string&) {
        const double W = ui::Screen::main().size().width;
        // Two colours fit in a row: with W = 375 a tile is 150 wide and 185 high, and two of them
        // leave 10 of the 310 points as the gap.
        return std::make_shared<detailSelectFrameColorCell>(ui::Rect{0, 0, (W - 75) / 2, (W - 75) / 2 + 35});
    });
    mainCollectionView_->registerCell(detailSelectFrameSizeCell::kReuseIdentifier, [](const std::string&) {
        const double W = ui::Screen::main().size().width;
        return std::make_shared<detailSelectFrameSizeCell>(ui::Rect{0, 0, W - 65, 35});
    });
    mainCollectionView_->registerSupplementaryView(
        ui::CollectionViewFlowLayout::kSectionHeader, detailSelectFrameHeadView::kReuseIdentifier,
        [](const std::string&, const std::string&) {
            const double W = ui::Screen::main().size().width;
            return std::make_shared<detailSelectFrameHeadView>(ui::Rect{0, 0, W - 65, 30});
        });
    panel()->addSubview(mainCollectionView_);
}

KVRdetailSelectFrameView::~KVRdetailSelectFrameView() = default;

std::shared_ptr<KVRdetailSelectFrameView> KVRdetailSelectFrameView::create() {
    auto sheet = std::make_shared<KVRdetailSelectFrameView>();
    sheet->mainCollectionView_->setDataSource(sheet);
    sheet->mainCollectionView_->setDelegate(sheet);
    sheet->wireActions();
    return sheet;
}

// Replaces the colours alone; the chosen ids and the current sizes stay until a colour is chosen
// again. A value that isn't an array counts as an empty list.
void KVRdetailSelectFrameView::setColorArr(const base::Json& colorArr) {
    *colorArr_ = colorArr.is_array() ? colorArr : base::Json::array();
    mainCollectionView_->reloadData();
}

// Counts as confirmed at once, so a later Cancel returns to this colour. A size id set beforehand
// survives if the colour offers it; otherwise `chooseColor` replaces it.
void KVRdetailSelectFrameView::setDefaultColorId(const std::optional<std::string>& colorId) {
    chooseColor(colorId);
    commitChoice();
}

// Takes the id as given, without looking it up in the current sizes. Set after the colour, it
// overrides the size that `chooseColor` picked.
void KVRdetailSelectFrameView::setDefaultSizeId(const std::optional<std::string>& sizeId) {
    defaultSizeId_ = sizeId;
    commitChoice();
}

// Loads the sizes of the colour and keeps the chosen size if it is among them, otherwise takes the
// last one. With "52" chosen and a colour offering "50" and "54", the size becomes "54". An id
// that isn't in the list leaves the previous sizes in place. The result is a working choice until
// `commitChoice` runs.
void KVRdetailSelectFrameView::chooseColor(const std::optional<std::string>& colorId) {
    defaultColorId_ = colorId;
    if (colorId) {
        for (const auto& color : *colorArr_) {
            // The loop runs on after a match, so if two entries share an id, the sizes of the
            // later one count.
            if (api::readScalarText(color, "color_id") != colorId) continue;
            const base::Json* sizes = base::objectForKeyNotNull(color, "sizeVos");
            *sizeArr_ = sizes && sizes->is_array() ? *sizes : base::Json::array();
        }
    }
    // With no sizes there is nothing to pick from, and `back()` below must not be called on an
    // empty array. The size id stays as it was.
    if (sizeArr_->empty()) return;
    for (const auto& size : *sizeArr_) {
        if (defaultSizeId_ && api::readScalarText(size, "size") == defaultSizeId_) return;
    }
    defaultSizeId_ = api::readScalarText(sizeArr_->back(), "size");
}

// The three values are saved together, so that a restored size id comes back with the list it was
// chosen from.
void KVRdetailSelectFrameView::commitChoice() {
    committed_->colorId = defaultColorId_;
    committed_->sizeId = defaultSizeId_;
    committed_->sizeArr = *sizeArr_;
}

// Runs when the sheet closes without OK. The reload is needed because the cells still show the
// dropped choice and perhaps another colour's sizes.
void KVRdetailSelectFrameView::restoreCommittedChoice() {
    defaultColorId_ = committed_->colorId;
    defaultSizeId_ = committed_->sizeId;
    *sizeArr_ = committed_->sizeArr;
    mainCollectionView_->reloadData();
}

// Commits before the delegate hears of the choice, so that a rollback triggered from there would
// return to the new choice. The size goes first and the colour second; both have the same type, so
// the compiler wouldn't notice a swap.
void KVRdetailSelectFrameView::enSureBtnPress() {
    commitChoice();
    if (auto delegate = selectFrameDelegate()) delegate->detailSelectFrameViewWithSize(defaultSizeId_, defaultColorId_);
    hideSheet();
}

int KVRdetailSelectFrameView::numberOfSections(ui::CollectionView&) { return 2; }

int KVRdetailSelectFrameView::numberOfItems(ui::CollectionView&, int section) {
    return static_cast<int>(section == 0 ? colorArr_->size() : sizeArr_->size());
}

std::shared_ptr<ui::CollectionViewCell> KVRdetailSelectFrameView::cellForItem(ui::CollectionView& collectionView,
                                                                              const ui::IndexPath& indexPath) {
    if (indexPath.section == 0) {
        auto cell = std::dynamic_pointer_cast<detailSelectFrameColorCell>(
            collectionView.dequeueReusableCell(detailSelectFrameColorCell::kReuseIdentifier, indexPath));
        const base::Json& color = elementAt(*colorArr_, indexPath.item());
        cell->setCellWithDict(color);
        // Cells are reused, so the unselected look has to be set explicitly too; otherwise a cell
        // could keep the highlight of an earlier item.
        if (defaultColorId_ && api::readScalarText(color, "color_id") == defaultColorId_) cell->setSelecteStyle();
        else cell->setUnSelecteStyle();
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<detailSelectFrameSizeCell>(
        collectionView.dequeueReusableCell(detailSelectFrameSizeCell::kReuseIdentifier, indexPath));
    const base::Json& size = elementAt(*sizeArr_, indexPath.item());
    cell->setCellWithDict(size);
    if (defaultSizeId_ && api::readScalarText(size, "size") == defaultSizeId_) cell->setSelecteStyle();
    else cell->setUnSelecteStyle();
    // Comes after the selected or unselected look, so for a size with a stock of 0 the unavailable
    // style is applied last, even if that size is the chosen one.
    if (api::readInteger(size, "stock") == 0) cell->setUnableSelecteStyle();
    return cell;
}

std::shared_ptr<ui::CollectionReusableView> KVRdetailSelectFrameView::viewForSupplementaryElement(
    ui::CollectionView& collectionView, const std::string& kind, const ui::IndexPath& indexPath) {
    auto header = std::dynamic_pointer_cast<detailSelectFrameHeadView>(collectionView.dequeueReusableSupplementaryView(
        kind, detailSelectFrameHeadView::kReuseIdentifier, indexPath));
    if (header) header->setTittle(indexPath.section == 0 ? kColorHeaderTitle : kSizeHeaderTitle);
    return header;
}

// These sizes repeat the frames the cells are registered with in the constructor; change both
// together. A size row takes the full width, so the sizes stack one per line.
std::optional<ui::Size> KVRdetailSelectFrameView::sizeForItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    const double W = ui::Screen::main().size().width;
    if (indexPath.section == 0) return ui::Size{(W - 75) / 2, (W - 75) / 2 + 35};
    return ui::Size{W - 65, 35};
}

std::optional<ui::Size> KVRdetailSelectFrameView::referenceSizeForHeader(ui::CollectionView&, int) {
    return ui::Size{ui::Screen::main().size().width - 65, 30};
}

std::optional<double> KVRdetailSelectFrameView::minimumLineSpacingForSection(ui::CollectionView&, int) { return 1.0; }

// Changes just the working choice; nothing is reported before OK. The whole collection is reloaded
// because a new colour also swaps the size section and may move the chosen size, and because the
// previously highlighted cell has to lose its style.
void KVRdetailSelectFrameView::didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) {
    if (indexPath.section == 0) {
        chooseColor(api::readScalarText(elementAt(*colorArr_, indexPath.item()), "color_id"));
    } else {
        defaultSizeId_ = api::readScalarText(elementAt(*sizeArr_, indexPath.item()), "size");
    }
    collectionView.reloadData();
}
