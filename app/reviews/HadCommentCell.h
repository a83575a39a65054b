#pragma once

#include <memory>
#include <string>

#include "app/reviews/KVRCommentItemCell.h"

// A row of the review centre's second page: an item already reviewed, two thumbnails at a time and "查看评论"
// (see the review) beside them.
class HadCommentCell : public KVRCommentItemCell {
public:
    static constexpr const char* kReuseIdentifier = "hadComment";
    static constexpr double kRowHeight = 146;
    static constexpr const char* kServiceTitle = "查看评论";

    HadCommentCell();
    static std::shared_ptr<HadCommentCell> create();
    std::string typeName() const override { return "HadCommentCell"; }

protected:
    double stripWidth() const override { return 146; }
    const char* serviceTitle() const override { return kServiceTitle; }
    ui::Rect serviceFrame() const override;
};
