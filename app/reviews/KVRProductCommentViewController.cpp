/*
 * Loads and lists the reviews of one order item, asking the server anew whenever the screen
 * appears. The item set through setProId supplies the request's keys; the reply replaces
 * commentArr, and the table callbacks then read their rows from that array alone. A tag raised
 * with each request ties a reply to the newest load. The item has to be set before the screen
 * appears, since the request is built from it at that moment.
 */
#include "app/reviews/KVRProductCommentViewController.h"

#include <nlohmann/json.hpp>

#include "app/api/KVRAPIs.h"
#include "app/kit/UIViewControllerLoading.h"
#include "app/reviews/CommentDetailCell.h"
#include "app/reviews/KVRDTopView.h"
#include "app/reviews/ReviewListRows.h"
#include "app/reviews/ReviewReplyValues.h"
#include "platform/ui/Screen.h"

void KVRProductCommentViewController::viewDidLoad() {
    KVRTopBarViewController::viewDidLoad();
    const ui::Size screen = ui::Screen::main().size();
    addTopView(kTitle);
    // The table starts at the top bar's lower edge, so addTopView must have run. Its height leaves
    // out the bar's 44 points and the status bar's 20: 603 on a screen 667 high.
    commentList = ui::TableView::create({0, topView->frame().maxY(), screen.width, screen.height - 44 - 20});
    commentList->setShowsVerticalScrollIndicator(false);
    commentList->setShowsHorizontalScrollIndicator(false);
    commentList->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    commentList->setAccessibilityIdentifier("commentList");
    auto self = std::dynamic_pointer_cast<KVRProductCommentViewController>(shared_from_this());
    // The controller owns the table, so the table gets only weak references back; strong ones
    // would keep both alive for good.
    commentList->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    commentList->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    view()->addSubview(commentList);
}

void KVRProductCommentViewController::viewWillAppear(bool animated) {
    KVRTopBarViewController::viewWillAppear(animated);
    view()->setBackgroundColor(ui::Color::white());
    loadComments();
}

void KVRProductCommentViewController::loadComments() {
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    base::Json parameters = base::Json::object();
    for (const char* key : {"product_id", "order_no"}) {
        // A key without a usable value is left out of the request rather than sent empty.
        if (auto value = reviewreply::scalar(proId, key)) parameters[key] = *value;
    }
    const std::uint64_t tag = ++loadTag_;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    KVRAPIs::sharedKVRAPIs().getCommentDetailWithParameters(
        parameters, [weak, tag](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<KVRProductCommentViewController>(weak.lock());
            // With a second load started, the tag is 2 and the reply to load 1 stops here, leaving
            // the loading HUD to the newer request.
            if (!self || tag != self->loadTag_) return;
            UIViewControllerLoading::hideLoadingHUDs(*self);
            const base::Json* list = data && data->is_object() ? reviewreply::member(*data, "comment_list") : nullptr;
            // A reply object without "comment_list" passes, but one whose list is not an array
            // counts as a failure. A failure keeps the reviews already shown.
            if (!data || !data->is_object() || (list && !list->is_array())) {
                self->showLoadFailure(error && error->isTransport());
                return;
            }
            self->commentArr = reviewreply::objects(list);
            self->commentList->reloadData();
        });
}

int KVRProductCommentViewController::numberOfRows(ui::TableView&, int) { return reviewrows::rowCount(commentArr); }

std::optional<double> KVRProductCommentViewController::heightForRow(ui::TableView& tableView,
                                                                    const ui::IndexPath& indexPath) {
    if (const base::Json* review = reviewreply::entryAt(commentArr, indexPath.row)) {
        return CommentDetailCell::CommentDetailCellHeightWithDict(*review);
    }
    // A row with no review behind it fills the whole table.
    return tableView.frame().height();
}

std::shared_ptr<ui::TableViewCell> KVRProductCommentViewController::cellForRow(ui::TableView& tableView,
                                                                               const ui::IndexPath& indexPath) {
    return reviewrows::cell<CommentDetailCell>(tableView, kReuseIdentifier, commentArr, indexPath, [] {
        return CommentDetailCell::create(ui::TableViewCellStyle::Default, kReuseIdentifier);
    });
}

void KVRProductCommentViewController::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRow(indexPath, false);
}
