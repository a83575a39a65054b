#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/api/KvrError.h"
#include "app/kit/KVRUserRecordsScreen.h"
#include "app/reviews/KVRTopBarViewController.h"
#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"

class IWTextView;
class KVRAddCommentImageView;
class StartLevelView;

// The review form ("添加评论") for one received order item of the review centre: one to five stars (five to start),
// a text of up to 100 characters and up to six photos from the album or the camera. "提交" uploads the photos one
// after another, then posts the review ("/comment/add") with their addresses in slot order, and closes on success.
// Nothing is posted without all its photos, and a second tap while a submission runs does nothing.
class KVRCommentAddViewController : public KVRTopBarViewController, public ui::TextViewDelegate,
                                    public KVRUserRecordsScreen {
public:
    static constexpr const char* kTitle = "添加评论";
    static constexpr const char* kPlaceholder = "说说你和这件小礼物的故事吧（限100字评论）";
    static constexpr const char* kNoTextText = "说说你和这件小礼物的故事吧";
    static constexpr const char* kNoStarText = "好歹给评点分儿呗～ ^V^ ";
    static constexpr const char* kTooLongText = "评论字数不能超过100字";
    static constexpr const char* kUploadFailedText = "图片上传出错，请稍后重试！";
    static constexpr const char* kPostedText = "评论成功！";
    static constexpr const char* kSubmitTitle = "提交";
    static constexpr std::size_t kMaxTextLength = 100;

    std::string typeName() const override { return "KVRCommentAddViewController"; }

    // The order item to review; given before the screen shows.
    void getCommentDict(const base::Json& item) { commentDict = item; }

    base::Json commentDict = base::Json::object();
    std::shared_ptr<ui::ScrollView> bgView;
    std::shared_ptr<ui::Label> productname;
    std::shared_ptr<ui::ImageView> firstImage;
    std::shared_ptr<ui::ImageView> secondImage;
    std::shared_ptr<StartLevelView> rateView;
    std::shared_ptr<IWTextView> textView;
    std::shared_ptr<KVRAddCommentImageView> addCommentImageView;
    std::shared_ptr<ui::Button> submitBtn;

    void viewDidLoad() override;

    // "提交": the checks, the photo uploads and the post.
    void submit();
    // The post itself, with the photos' addresses (none without photos).
    void sendComment(const std::optional<std::vector<std::string>>& urls);
    // The parameters of "/comment/add".
    base::Json commentParameters(const std::optional<std::vector<std::string>>& urls) const;
    bool isSubmitting() const { return submitting_; }

    void textViewDidBeginEditing(ui::TextView& view) override;
    void textViewDidChange(ui::TextView& view) override;
    void textViewDidEndEditing(ui::TextView& view) override;

private:
    void scrollFormToTop();
    bool submitting_ = false;
};
