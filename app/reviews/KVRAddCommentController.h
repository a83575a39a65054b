#pragma once

#include <memory>
#include <string>

#include "app/kit/KVRUserRecordsScreen.h"
#include "app/reviews/KVRTopBarViewController.h"
#include "app/reviews/addCommentDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextView.h"

class KVROrder;
class StartLevelView;

// The quick review ("评价") the order list opens for a completed order: the first item's picture, five stars to
// choose and a text of at most 100 characters (the placeholder sentence stands in the text view, in grey, while
// nothing is typed). On success ("/comment/comment_add") it closes and tells its delegate the product's id.
class KVRAddCommentController : public KVRTopBarViewController, public ui::TextViewDelegate,
                                public KVRUserRecordsScreen {
public:
    static constexpr const char* kTitle = "评价";
    static constexpr const char* kPlaceHolder = "说说你和这件小礼物的故事吧（限100字评论）";
    static constexpr const char* kNoStarText = "好歹给评点分儿呗～ ^V^ ";
    static constexpr const char* kTooLongText = "评论字数不能超过100字";
    static constexpr const char* kDoneTitle = "完  成";
    static constexpr std::size_t kMaxTextLength = 100;

    std::string typeName() const override { return "KVRAddCommentController"; }

    void setOrder(std::shared_ptr<KVROrder> order) { order_ = std::move(order); }
    const std::shared_ptr<KVROrder>& order() const { return order_; }
    void setDelegate(std::weak_ptr<addCommentDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<addCommentDelegate> delegate() const { return delegate_.lock(); }

    std::shared_ptr<ui::ImageView> productImage;
    std::shared_ptr<StartLevelView> rateView;
    std::shared_ptr<ui::TextView> textView;
    std::shared_ptr<ui::Button> doneBtn;
    const std::string placeHolder = kPlaceHolder;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The done button: the checks, then the upload.
    void donePress();
    bool determineUploadComment();
    void uploadComment();
    // A tap anywhere ends editing.
    void fingerTapped();

    void textViewDidBeginEditing(ui::TextView& view) override;
    void textViewDidChange(ui::TextView& view) override;
    void textViewDidEndEditing(ui::TextView& view) override;

private:
    std::shared_ptr<KVROrder> order_;
    std::weak_ptr<addCommentDelegate> delegate_;
    bool uploading_ = false;
};
