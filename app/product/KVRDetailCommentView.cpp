/*
 * Shows a list of reviews under a rating header and acts as its own data source and delegate.
 * detailCommentReloadData replaces the stored list and reloads, after which the table asks for row
 * counts, heights and cells, all answered from that list. An empty list still yields one row, the
 * placeholder. A drag released far enough below the top is passed on to the outside delegate.
 */
#include "app/product/KVRDetailCommentView.h"
#include "app/product/ProductPageStyle.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"
#include "app/reviews/CommentDetailCell.h"
#include "app/reviews/CommentHeadView.h"
#include "platform/ui/Screen.h"

namespace {
using product_page::kTopBarsAndTabBarHeight;
}

KVRDetailCommentView::KVRDetailCommentView() : commentArr_(std::make_shared<base::Json>(base::Json::array())) {
    auto screen = ui::Screen::main().size();
    setFrame({0, 0, screen.width, screen.height - kTopBarsAndTabBarHeight});
    // A short list can still be pulled down to go back.
    setAlwaysBounceVertical(true);
    headView_ = CommentHeadView::create();
    setTableHeaderView(headView_);
}

std::shared_ptr<KVRDetailCommentView> KVRDetailCommentView::create() {
    auto panel = std::make_shared<KVRDetailCommentView>();
    // Wiring needs a shared_ptr to the panel, which does not exist yet inside the constructor. The
    // references are weak, so the panel does not keep itself alive.
    panel->wireSelf(panel);
    return panel;
}

void KVRDetailCommentView::wireSelf(const std::shared_ptr<KVRDetailCommentView>& self) {
    setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
}

// One hundredth of the screen's height, not the panel's: on a height of 667 the list must be
// pulled more than 6.67 down.
double KVRDetailCommentView::topPullThreshold() const { return ui::Screen::main().size().height / 100; }

void KVRDetailCommentView::detailCommentReloadData(const base::Json& data) {
    // The rows are copied into the existing Json object, so the panel does not depend on the
    // reply's lifetime. This has to happen before reloadData, which makes the table query the new
    // list.
    const base::Json* list = api::arrayForKey(data, "comment_list");
    *commentArr_ = list ? *list : base::Json::array();
    headView_->setStarRate(api::readInteger(data, "rate"));
    reloadData();
}

std::size_t KVRDetailCommentView::reviewCount() const { return commentArr_->size(); }

int KVRDetailCommentView::numberOfRows(ui::TableView&, int) {
    return reviewCount() == 0 ? 1 : static_cast<int>(reviewCount());
}

std::optional<double> KVRDetailCommentView::heightForRow(ui::TableView&, const ui::IndexPath& indexPath) {
    auto row = static_cast<std::size_t>(indexPath.row);
    // A row outside the list gets the placeholder's height. cellForRow makes the same split, so
    // height and content agree.
    if (reviewCount() == 0 || row >= reviewCount()) return frame().height();
    return CommentDetailCell::CommentDetailCellHeightWithDict((*commentArr_)[row]);
}

std::optional<double> KVRDetailCommentView::heightForHeader(ui::TableView&, int) { return kSectionHeaderHeight; }

std::shared_ptr<ui::TableViewCell> KVRDetailCommentView::cellForRow(ui::TableView& tableView,
                                                                   const ui::IndexPath& indexPath) {
    const std::string identifier = cellReuseIdentifier();
    auto cell = std::dynamic_pointer_cast<CommentDetailCell>(tableView.dequeueReusableCell(identifier));
    if (!cell) cell = CommentDetailCell::create(ui::TableViewCellStyle::Default, identifier);
    auto row = static_cast<std::size_t>(indexPath.row);
    if (row < reviewCount()) {
        // A dequeued cell may last have served as the placeholder, so that style is taken off
        // before the review is loaded.
        cell->loadDataLessStyleHidden();
        cell->loadDataWith((*commentArr_)[row]);
    } else {
        cell->loadDataLessStyle();
    }
    return cell;
}

void KVRDetailCommentView::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) {
    (void)decelerate;
    // The offset turns negative when the list is pulled below its top: at -8 the pull is 8. The
    // test runs when the finger lifts, so pulling down and pushing back before release does not
    // count.
    if (-scrollView.contentOffset().y > topPullThreshold()) {
        if (auto delegate = delegates()) delegate->commentViewDragingFromTopToBottom();
    }
}
