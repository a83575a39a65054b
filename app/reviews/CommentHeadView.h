#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class StartLevelView;

// Header of a review list: the product's star rating and the rate as text ("4分").
class CommentHeadView : public ui::View {
public:
    static constexpr double kHeight = 44;

    CommentHeadView();
    static std::shared_ptr<CommentHeadView> create();
    std::string typeName() const override { return "CommentHeadView"; }

    // Shows the rate on the star row (display only) and as "%ld分".
    void setStarRate(std::int64_t rate);

    const std::shared_ptr<StartLevelView>& starView() const { return starView_; }
    const std::shared_ptr<ui::Label>& rateLable() const { return rateLable_; }

private:
    std::shared_ptr<ui::Label> titleLable_;
    std::shared_ptr<StartLevelView> starView_;
    std::shared_ptr<ui::Label> rateLable_;
};
