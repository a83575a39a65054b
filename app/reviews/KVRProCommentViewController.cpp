/*
 * Loads a product's comments and shows them in a table below a star rating. viewDidLoad builds the
 * views, and each viewWillAppear sends a new request. A good reply is stored in data, from which
 * laodData fills the title, the stars and commentArr; the table's rows are then drawn from
 * commentArr. Requests are numbered through loadTag_, so that only the newest one's reply has an
 * effect.
 */
#include "app/reviews/KVRProCommentViewController.h"

#include <nlohmann/json.hpp>

#include "app/api/KVRAPIs.h"
#include "app/kit/UIViewControllerLoading.h"
#include "app/reviews/CommentCell.h"
#include "app/reviews/CommentHeadView.h"
#include "app/reviews/KVRDTopView.h"
#include "app/reviews/ReviewListRows.h"
#include "app/reviews/ReviewReplyValues.h"
#include "platform/ui/Screen.h"

void KVRProCommentViewController::viewDidLoad() {
    KVRTopBarViewController::viewDidLoad();
    const ui::Size screen = ui::Screen::main().size();
    // Must come before the list is created, because the list's position is taken from topView's
    // frame.
    addTopView("");
    commentList = ui::TableView::create({topView->frame().x(), topView->frame().maxY(), screen.width,
                                         screen.height - 44 - 20});
    commentList->setShowsVerticalScrollIndicator(false);
    commentList->setShowsHorizontalScrollIndicator(false);
    commentList->setAccessibilityIdentifier("commentList");
    auto self = std::dynamic_pointer_cast<KVRProCommentViewController>(shared_from_this());
    commentList->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    commentList->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    headView = CommentHeadView::create();
    headView->setAccessibilityIdentifier("headView");
    commentList->setTableHeaderView(headView);
    view()->addSubview(commentList);
}

void KVRProCommentViewController::viewWillAppear(bool animated) {
    KVRTopBarViewController::viewWillAppear(animated);
    view()->setBackgroundColor(ui::Color::white());
    // Runs on every appearance, so coming back to this screen fetches the comments again.
    getCommentData();
}

void KVRProCommentViewController::getCommentData() {
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    // If a second request starts while the first is under way, loadTag_ is 2 and the reply tagged
    // 1 is dropped. It returns before touching the loading HUD, which stays up for the newer
    // request.
    const std::uint64_t tag = ++loadTag_;
    // The reply can arrive after the screen is gone; a weak reference lets it be dropped without
    // keeping the screen alive.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    KVRAPIs::sharedKVRAPIs().getProCommentWithParameters(
        {{"product_id", proId_.value_or("")}},
        [weak, tag](std::shared_ptr<const base::Json> reply, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<KVRProCommentViewController>(weak.lock());
            if (!self || tag != self->loadTag_) return;
            UIViewControllerLoading::hideLoadingHUDs(*self);
            const base::Json* list = reply && reply->is_object() ? reviewreply::member(*reply, "comment_list") : nullptr;
            // A reply without a comment list passes and counts as having no comments, but a list
            // that isn't an array is a failure. On failure data and commentArr keep their earlier
            // contents.
            if (!reply || !reply->is_object() || (list && !list->is_array())) {
                // With no error given, as when the reply merely has the wrong shape, this passes
                // false.
                self->showLoadFailure(error && error->isTransport());
                return;
            }
            // Copied because the reply is shared and const, while the screen needs it after the
            // callback ends.
            self->data = *reply;
            self->laodData();
        });
}

void KVRProCommentViewController::laodData() {
    // The name "Cup" with the count "12" gives "Cup(12)".
    topView->tittleLable->setText(reviewreply::text(data, "product_name") + "(" +
                                  reviewreply::text(data, "comment_count") + ")");
    headView->setStarRate(reviewreply::integer(data, "rate"));
    commentArr = reviewreply::objects(reviewreply::member(data, "comment_list"));
    // The stars are the table's header view, so hiding the table for an empty list hides them too.
    commentList->setHidden(commentArr.empty());
    if (!commentArr.empty()) commentList->reloadData();
}

int KVRProCommentViewController::numberOfRows(ui::TableView&, int) { return reviewrows::rowCount(commentArr); }

std::optional<double> KVRProCommentViewController::heightForRow(ui::TableView& tableView, const ui::IndexPath&) {
    // While there are no comments, a row takes the table's full height.
    return commentArr.empty() ? tableView.frame().height() : CommentCell::rowHeight();
}

std::optional<double> KVRProCommentViewController::heightForHeader(ui::TableView&, int) { return kSectionHeaderHeight; }

std::shared_ptr<ui::View> KVRProCommentViewController::viewForHeader(ui::TableView&, int) {
    // A view without content: the section header serves only as a gap of kSectionHeaderHeight
    // above the rows.
    return ui::View::create();
}

std::shared_ptr<ui::TableViewCell> KVRProCommentViewController::cellForRow(ui::TableView& tableView,
                                                                           const ui::IndexPath& indexPath) {
    // Hands the shared row code this screen's array and a way to make a CommentCell.
    return reviewrows::cell<CommentCell>(tableView, CommentCell::kReuseIdentifier, commentArr, indexPath,
                                         [] { return CommentCell::create(); });
}

void KVRProCommentViewController::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    // Selection leads nowhere, so it is cleared at once, without animation.
    tableView.deselectRow(indexPath, false);
}
