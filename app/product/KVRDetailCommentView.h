#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/product/KVRDetailCommentViewScrollDelegate.h"
#include "platform/base/Json.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

class CommentHeadView;

// Panel 2 of the glasses product page: the product's reviews under a rating header, or one placeholder row as
// high as the panel when there are none. A drag that ends pulled past the list's top tells `delegates`.
class KVRDetailCommentView : public ui::TableView, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr double kSectionHeaderHeight = 5;

    // W × (H − 113). Use `create`, which also makes the panel its own data source and delegate.
    KVRDetailCommentView();
    static std::shared_ptr<KVRDetailCommentView> create();
    std::string typeName() const override { return "KVRDetailCommentView"; }

    // Takes the comment-list reply's data: its "comment_list" rows (none when missing or not a list) and its
    // "rate" for the header; reloads.
    void detailCommentReloadData(const base::Json& data);

    // The reviews shown (an empty list until data arrives).
    const base::Json& commentArr() const { return *commentArr_; }
    const std::shared_ptr<CommentHeadView>& headView() const { return headView_; }

    void setDelegates(std::weak_ptr<KVRDetailCommentViewScrollDelegate> delegate) {
        delegates_ = std::move(delegate);
    }
    std::shared_ptr<KVRDetailCommentViewScrollDelegate> delegates() const { return delegates_.lock(); }

    // The reuse identifier of the review rows.
    virtual std::string cellReuseIdentifier() const { return "commentDetailCell"; }
    // How far the list must be pulled down past its top to go back a panel.
    virtual double topPullThreshold() const;

    // --- Table data source and delegate (the table's own queries stay reachable).
    using ui::TableView::cellForRow;
    using ui::TableView::numberOfRows;
    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeader(ui::TableView& tableView, int section) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;

protected:
    void wireSelf(const std::shared_ptr<KVRDetailCommentView>& self);

private:
    std::size_t reviewCount() const;

    std::shared_ptr<base::Json> commentArr_;
    std::shared_ptr<CommentHeadView> headView_;
    std::weak_ptr<KVRDetailCommentViewScrollDelegate> delegates_;
};
