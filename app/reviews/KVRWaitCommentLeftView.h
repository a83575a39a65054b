#pragma once

#include <memory>
#include <string>

#include "app/reviews/KVREntryListView.h"
#include "app/reviews/WaitCommentLeftCell.h"

// Told about the buttons of the review centre's first page, with the row's order item.
class KVRWaitCommentLeftViewToComment {
public:
    virtual ~KVRWaitCommentLeftViewToComment() = default;
    // "评价晒单"
    virtual void leftToComment(const base::Json& item) = 0;
    // "分享战利品，得流量"
    virtual void leftToShare(const base::Json& item) = 0;
};

// The review centre's first page: the order items still to be reviewed.
class KVRWaitCommentLeftView : public KVRCellListView<WaitCommentLeftCell> {
public:
    explicit KVRWaitCommentLeftView(const ui::Rect& frame) : KVRCellListView(frame) {}
    static std::shared_ptr<KVRWaitCommentLeftView> create(const ui::Rect& frame);
    std::string typeName() const override { return "KVRWaitCommentLeftView"; }

    std::weak_ptr<KVRWaitCommentLeftViewToComment> toCommentDelegate;

protected:
    std::shared_ptr<ui::TableViewCell> makeCell() override;
};
