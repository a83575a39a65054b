#pragma once

#include <memory>
#include <string>

#include "app/reviews/HadCommentCell.h"
#include "app/reviews/KVREntryListView.h"

// Told about the button of the review centre's second page, with the row's order item.
class KVRWaitCommentRightViewToComment {
public:
    virtual ~KVRWaitCommentRightViewToComment() = default;
    // "查看评论"
    virtual void rightToComment(const base::Json& item) = 0;
};

// The review centre's second page: the order items already reviewed.
class KVRWaitCommentRightView : public KVRCellListView<HadCommentCell> {
public:
    explicit KVRWaitCommentRightView(const ui::Rect& frame) : KVRCellListView(frame) {}
    static std::shared_ptr<KVRWaitCommentRightView> create(const ui::Rect& frame);
    std::string typeName() const override { return "KVRWaitCommentRightView"; }

    std::weak_ptr<KVRWaitCommentRightViewToComment> toCommentDelegate;

protected:
    std::shared_ptr<ui::TableViewCell> makeCell() override;
};
