/*
 * Rotates advertisements through a table that is one row high. loadData fills dataArr_, and a
 * repeating timer calls timerFireMethod, which advances index_ and scrolls by that many row
 * heights. A tap looks up the touched row in the same array and gives its link to the weakly held
 * delegate.
 */
#include "app/home/KVRHomeAdView.h"

#include "app/home/HomeReplyValues.h"
#include "app/home/adCell.h"
#include "platform/base/Timer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"

KVRHomeAdView::KVRHomeAdView() : ui::View({0, 0, ui::Screen::main().size().width, rowHeight()}) {}

KVRHomeAdView::~KVRHomeAdView() {
    // The repeating timer is stopped together with the view it serves.
    if (timer_) timer_->invalidate();
}

std::shared_ptr<KVRHomeAdView> KVRHomeAdView::create() {
    auto view = std::make_shared<KVRHomeAdView>();
    view->initUI();
    return view;
}

// Scales a height of 62 at width 320 with the screen: a width of 375 gives about 72.7.
double KVRHomeAdView::rowHeight() { return ui::Screen::main().size().width / 320.0 * 62; }

void KVRHomeAdView::initUI() {
    const double W = ui::Screen::main().size().width;
    setBackgroundColor(ui::Color::clear());
    // Exactly one row high, so an offset that is a multiple of rowHeight() shows a single whole
    // row.
    adtableView_ = ui::TableView::create({0, 0, W, rowHeight()});
    adtableView_->setShowsVerticalScrollIndicator(false);
    adtableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    adtableView_->setShowsHorizontalScrollIndicator(false);
    adtableView_->setBackgroundColor(ui::Color::fromRGB255(250, 249, 249));
    adtableView_->setAccessibilityIdentifier("adtableView");
    auto self = shared_from_this();
    adtableView_->setDataSource(std::dynamic_pointer_cast<ui::TableViewDataSource>(self));
    adtableView_->setDelegate(std::dynamic_pointer_cast<ui::TableViewDelegate>(self));
    adtableView_->registerCell(adCell::kReuseIdentifier, [](const std::string&) { return std::make_shared<adCell>(); });
    addSubview(adtableView_);
    // The view holds the timer, so a strong capture in the timer's callback would keep the view
    // alive and its destructor from running.
    std::weak_ptr<KVRHomeAdView> weak = std::static_pointer_cast<KVRHomeAdView>(self);
    timer_ = base::Timer::scheduled(kTickSeconds, true, [weak](base::Timer&) {
        if (auto ticker = weak.lock()) ticker->timerFireMethod();
    });
}

void KVRHomeAdView::loadData(const base::Json* ads) {
    // The row shown stays; past the end of a shorter list, the next step starts again at the first.
    dataArr_ = homereply::objects(ads);
    adtableView_->reloadData();
}

void KVRHomeAdView::timerFireMethod() {
    const auto count = static_cast<long long>(dataArr_.size());
    // With no row or a single one there is nothing to move to, so index_ and the offset stay as
    // they are.
    if (count <= 1) return;
    index_ += 1;
    // Three ads run 0, 1, 2, 0. The test is >= because the list may have shrunk: at index 4 with
    // three ads left, the step to 5 also wraps to 0.
    if (index_ >= count) index_ = 0;
    adtableView_->setContentOffset({0, static_cast<double>(index_) * rowHeight()});
}

int KVRHomeAdView::numberOfRows(ui::TableView&, int) { return static_cast<int>(dataArr_.size()); }

std::shared_ptr<ui::TableViewCell> KVRHomeAdView::cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<adCell>(tableView.dequeueReusableCell(adCell::kReuseIdentifier));
    // Falls back to a fresh cell when the queue gives none of this type.
    if (!cell) cell = std::make_shared<adCell>();
    if (indexPath.row >= 0 && static_cast<std::size_t>(indexPath.row) < dataArr_.size()) {
        cell->reLoadData(dataArr_[static_cast<std::size_t>(indexPath.row)]);
    }
    return cell;
}

// Has to stay equal to the step used in timerFireMethod, or the ticker would stop between two
// rows.
std::optional<double> KVRHomeAdView::heightForRow(ui::TableView&, const ui::IndexPath&) { return rowHeight(); }

void KVRHomeAdView::didSelectRow(ui::TableView&, const ui::IndexPath& indexPath) {
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= dataArr_.size()) return;
    auto delegate = selectDelegate_.lock();
    if (!delegate) return;
    const auto& ad = dataArr_[static_cast<std::size_t>(indexPath.row)];
    // A link that is missing or not text is passed on as nothing; the delegate is still told of
    // the tap.
    delegate->AdViewDidSelectDelegate(homereply::text(homereply::member(&ad, "detail_url")));
}
