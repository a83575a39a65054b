#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class StartLevelView;

// The rating header of a product's reviews ("商品满意度", the stars and "%ld分"), on the review list and the product
// pages' review panels.
class CommentHeadView : public ui::View {
public:
    CommentHeadView();
    static std::shared_ptr<CommentHeadView> create();
    std::string typeName() const override { return "CommentHeadView"; }

    // Shows the rating on the display-only star row (five stars for a value outside 0 to 5) and as "%ld分".
    void setStarRate(std::int64_t rate);

    std::shared_ptr<StartLevelView> starLevel;
    std::shared_ptr<ui::Label> starLable;
};
