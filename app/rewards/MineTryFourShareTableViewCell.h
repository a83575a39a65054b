#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "app/rewards/MineShareCellDelegates.h"
#include "app/rewards/MineTryShareTableViewCell.h"

namespace ui {
class Button;
class View;
} // namespace ui

// A share of four products with the votes each received: the owner, the text, the four-product picture (each
// quarter is that product's button) and its time; folded (463 points) it hides the votes, unfolded (663) it shows
// a bar per product, as long as its share of all votes, with its count. The vote button unfolds the row, once.
class MineTryFourShareTableViewCell : public MineTryShareTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "MineTryFourShareTableViewCell";
    static constexpr double kFoldedHeight = 463;
    static constexpr double kUnfoldedHeight = 663;
    static constexpr double kVoteViewHeight = 200;
    static constexpr std::size_t kProducts = 4;

    MineTryFourShareTableViewCell();
    std::string typeName() const override { return "MineTryFourShareTableViewCell"; }

    void setShare(std::shared_ptr<KVRShare> share);
    // The product of the button's tag (0 to 3), when the share has it.
    void productClicked(int tag);
    // Unfolds through the delegate; only while folded.
    void showVoteDetailAciton();

    // The full bar's width: the screen's width less 150 points.
    double totalWidth = 0;
    std::int64_t totalVote = 0;
    bool isFold = true;
    // The vote panel's height as laid out: 0 folded, kVoteViewHeight unfolded.
    double voteViewHeightConstraint = 0;
    std::array<double, kProducts> voteViewWidthConstraints{};

    std::weak_ptr<MineTryFourShareTableViewCellDelegate> delegate;
    std::weak_ptr<ui::ImageView> shareImageView;
    std::weak_ptr<ui::View> voteView;
    std::weak_ptr<ui::Button> voteButton;
    // Products A to D.
    std::array<std::weak_ptr<ui::View>, kProducts> voteViews;
    std::array<std::weak_ptr<ui::Label>, kProducts> voteNumberLabels;
    std::array<std::weak_ptr<ui::Button>, kProducts> productButtons;

    void layoutSubviews() override;
};
