/*
 * Builds the lens sheet and keeps two ids apart: the lens marked in the list and the lens last
 * confirmed. The page hands in the list and the starting id; a tap on a row moves only the mark,
 * OK copies the mark to the confirmed id and reports the matching entry, and restoring copies it
 * back. Rows read both the entry and the mark afresh at each reload, so a change to either shows
 * after reloadData. Sheets come from create(), which connects the table to its data source and
 * delegate.
 */
#include "app/product/KVRdetailSelectGlassView.h"
#include "app/product/ProductPageStyle.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"
#include "app/product/glassLensCell.h"
#include "app/kit/UIViewDDAddition.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

namespace {

using Geometry = UIViewDDAddition;

using product_page::kChosenColor;
using product_page::kTextColor;
using product_page::kLineColor;

// Ids are compared as text. An entry whose id can't be read gives an empty optional, which the
// callers must keep from matching an empty choice.
std::optional<std::string> lensId(const base::Json& lens) { return api::readScalarText(lens, "glass_lens_id"); }

} // namespace

// Builds views only. The table's data source and delegate wait for create(), because no shared
// pointer to the sheet exists while its constructor runs.
KVRdetailSelectGlassView::KVRdetailSelectGlassView()
    : KVRSideSheetView(kTextColor, ui::Color::fromRGB255(172, 172, 172)),
      lensArr_(std::make_unique<base::Json>(base::Json::array())) {
    const double W = ui::Screen::main().size().width;
    const double H = ui::Screen::main().size().height;
    const double panelWidth = W - kStripWidth;

    auto title = ui::Label::create({10, 0, 100, kTitleBarHeight});
    title->setText("可选镜片");
    title->setTextAlignment(ui::TextAlignment::Left);
    title->setFont(ui::Font::systemFont(14));
    title->setTextColor(kTextColor);
    title->setBackgroundColor(ui::Color::white());
    titleBar()->addSubview(title);

    selectGlassBtn_ = ui::Button::create(ui::ButtonType::Custom, {panelWidth - 100, 0, 100, kTitleBarHeight - 1});
    selectGlassBtn_->setTitle("如何选择镜片？", ui::ControlState::Normal);
    selectGlassBtn_->setTitleColor(kChosenColor, ui::ControlState::Normal);
    selectGlassBtn_->titleLabel()->setFont(ui::Font::systemFont(12));
    titleBar()->addSubview(selectGlassBtn_);

    mainTableView_ = ui::TableView::create(
        {0, kTitleBarTop + kTitleBarHeight, panelWidth, H - 64 - kBottomBarHeight}, ui::TableViewStyle::Plain);
    mainTableView_->setBackgroundColor(ui::Color::white());
    mainTableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    mainTableView_->setShowsVerticalScrollIndicator(false);
    mainTableView_->setShowsHorizontalScrollIndicator(false);
    mainTableView_->setRowHeight(glassLensCell::kRowHeight);
    // The factory runs initUI itself, so a dequeued cell already has its parts when cellForRow
    // fills it.
    mainTableView_->registerCell(glassLensCell::kReuseIdentifier, [](const std::string&) {
        auto cell = std::make_shared<glassLensCell>();
        cell->initUI();
        return cell;
    });

    auto header = ui::View::create({0, 0, panelWidth, kListHeaderHeight});
    header->setBackgroundColor(ui::Color::white());
    sortBtn_ = ui::Button::create(ui::ButtonType::Custom, {0, 0, 65, kListHeaderHeight});
    sortBtn_->setTitle("薄厚", ui::ControlState::Normal);
    sortBtn_->setTitleColor(ui::Color::black(), ui::ControlState::Normal);
    sortBtn_->titleLabel()->setFont(ui::Font::systemFont(14));
    auto up = ui::Image::named("thicknessUp");
    auto down = ui::Image::named("thicknessDown");
    sortBtn_->setImage(up, ui::ControlState::Normal);
    sortBtn_->setImage(down, ui::ControlState::Selected);
    // The arrow goes to the right of the caption.
    const double imageWidth = up ? up->size().width : 0;
    // Measured after the caption and font are set, since both decide the width.
    const double titleWidth = sortBtn_->titleLabel()->sizeThatFits({65, kListHeaderHeight}).width;
    // Each pair of insets is opposite, so a part moves without changing size. With a 10-point
    // arrow and a 28-point caption, the caption moves 10 left and the arrow 28 right, which swaps
    // them. Without an image the caption stays put.
    sortBtn_->setTitleEdgeInsets({0, -imageWidth, 0, imageWidth});
    sortBtn_->setImageEdgeInsets({0, titleWidth, 0, -titleWidth});
    header->addSubview(sortBtn_);
    auto columnTitle = ui::Label::create({65, 0, panelWidth - 65, kListHeaderHeight - 1});
    columnTitle->setText("镜片名称");
    columnTitle->setTextAlignment(ui::TextAlignment::Center);
    columnTitle->setFont(ui::Font::systemFont(14));
    columnTitle->setTextColor(kTextColor);
    columnTitle->setBackgroundColor(ui::Color::white());
    header->addSubview(columnTitle);
    auto headerLine = ui::View::create({0, kListHeaderHeight - 1, panelWidth, 1});
    headerLine->setBackgroundColor(kLineColor);
    header->addSubview(headerLine);
    mainTableView_->setTableHeaderView(header);
    panel()->addSubview(mainTableView_);
}

KVRdetailSelectGlassView::~KVRdetailSelectGlassView() = default;

std::shared_ptr<KVRdetailSelectGlassView> KVRdetailSelectGlassView::create() {
    auto sheet = std::make_shared<KVRdetailSelectGlassView>();
    sheet->mainTableView_->setDataSource(sheet);
    sheet->mainTableView_->setDelegate(sheet);
    sheet->wireActions();
    return sheet;
}

// The stored value is an array whatever comes in, so the row count and the loops below need no
// type check. The mark goes by id, not by row, and so follows its lens when the page passes the
// same lenses in another order.
void KVRdetailSelectGlassView::setGlassArr(const base::Json& lensArr) {
    *lensArr_ = lensArr.is_array() ? lensArr : base::Json::array();
    mainTableView_->reloadData();
}

// Sets the confirmed id too, so that Cancel returns to this value and not to an older choice. Rows
// already drawn keep their mark until the next reload.
void KVRdetailSelectGlassView::setDefaultLensId(const std::optional<std::string>& id) {
    defaultLensId_ = id;
    committedLensId_ = id;
}

// Changes the caption's colour alone; the arrow follows the button's selected state, and the order
// of the list is whatever setGlassArr was given.
void KVRdetailSelectGlassView::setSortBtnStyle(bool selected) {
    sortBtn_->setTitleColor(selected ? kChosenColor : kTextColor, ui::ControlState::Normal);
}

void KVRdetailSelectGlassView::enSureBtnPress() {
    committedLensId_ = defaultLensId_;
    if (defaultLensId_) {
        for (const auto& lens : *lensArr_) {
            // The first match wins: with ids 3, 7, 7 and 7 chosen, the second entry is reported.
            if (lensId(lens) != defaultLensId_) continue;
            // The delegate gets a reference into lensArr_, valid until setGlassArr replaces the
            // list. The loop ends right after the call and does not touch the list again.
            if (auto delegate = selectGlassDelegate()) delegate->detailSelectGlassWithLensDict(lens);
            break;
        }
    }
    hideSheet();
}

void KVRdetailSelectGlassView::restoreCommittedChoice() {
    defaultLensId_ = committedLensId_;
    // The row tapped before Cancel still shows its mark, so the list must be redrawn.
    mainTableView_->reloadData();
}

int KVRdetailSelectGlassView::numberOfRows(ui::TableView&, int) { return static_cast<int>(lensArr_->size()); }

std::shared_ptr<ui::TableViewCell> KVRdetailSelectGlassView::cellForRow(ui::TableView& tableView,
                                                                        const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<glassLensCell>(tableView.dequeueReusableCell(glassLensCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<glassLensCell>();
        cell->initUI();
    }
    const base::Json& lens = lensArr_->at(static_cast<std::size_t>(indexPath.row));
    cell->setCellWithDict(lens);
    // Without the first test, an entry lacking an id would equal an empty choice and appear
    // chosen. Both styles are set explicitly because a reused cell keeps the look of its former
    // row.
    if (defaultLensId_ && lensId(lens) == defaultLensId_) cell->setSelectStyle();
    else cell->setUnSelectStyle();
    return cell;
}

std::optional<double> KVRdetailSelectGlassView::heightForRow(ui::TableView&, const ui::IndexPath&) {
    return glassLensCell::kRowHeight;
}

// Moves the mark without confirming it; the confirmed id changes on OK. Tapping an entry without a
// readable id clears the mark. The whole list reloads so that the previously marked row loses its
// style as well.
void KVRdetailSelectGlassView::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    defaultLensId_ = lensId(lensArr_->at(static_cast<std::size_t>(indexPath.row)));
    tableView.reloadData();
}
