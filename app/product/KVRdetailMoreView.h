#pragma once

#include <memory>
#include <string>

#include "app/product/KVRMessageBtn.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

// The drop-down menu of the product page's "more" button: a speech bubble at the top right with the rows "消息"
// (its icon tells whether chat messages are unread), "相似款式" and "浏览记录". The page attaches the rows' actions;
// a tap beside or below the bubble closes the menu.
class KVRdetailMoreView : public ui::View {
public:
    static constexpr double kBubbleAlpha = 0.8;

    KVRdetailMoreView();
    // Built and hidden.
    static std::shared_ptr<KVRdetailMoreView> create();
    std::string typeName() const override { return "KVRdetailMoreView"; }

    void shown();
    void Hidden();

    // A copy of the image of the same size drawn at the opacity; nullptr for no image.
    static std::shared_ptr<ui::Image> imageByApplyingAlpha(double alpha, const std::shared_ptr<ui::Image>& image);

    const std::shared_ptr<KVRMessageBtn>& messageBtn() const { return messageBtn_; }
    void setMessageBtn(std::shared_ptr<KVRMessageBtn> button) { messageBtn_ = std::move(button); }
    const std::shared_ptr<ui::Button>& similarityBtn() const { return similarityBtn_; }
    void setSimilarityBtn(std::shared_ptr<ui::Button> button) { similarityBtn_ = std::move(button); }
    const std::shared_ptr<ui::Button>& historyBtn() const { return historyBtn_; }
    void setHistoryBtn(std::shared_ptr<ui::Button> button) { historyBtn_ = std::move(button); }

    const std::shared_ptr<ui::ImageView>& bubble() const { return bubble_; }
    const std::shared_ptr<ui::ImageView>& messageIcon() const { return messageIcon_; }
    const std::shared_ptr<ui::View>& closeArea1() const { return closeArea1_; }
    const std::shared_ptr<ui::View>& closeArea2() const { return closeArea2_; }

private:
    void wireActions();

    std::shared_ptr<ui::ImageView> bubble_;
    std::shared_ptr<KVRMessageBtn> messageBtn_;
    std::shared_ptr<ui::Button> similarityBtn_;
    std::shared_ptr<ui::Button> historyBtn_;
    std::shared_ptr<ui::ImageView> messageIcon_;
    std::shared_ptr<ui::View> closeArea1_;
    std::shared_ptr<ui::View> closeArea2_;
};
