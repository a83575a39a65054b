#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/KVRUserRecordsScreen.h"
#include "app/reviews/KVRTopBarViewController.h"
#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"

class IWTextView;
class KVRAfterMarketingSaleServiceAddImageView;

// The after-sales application ("申请售后服务") for one paid order of the centre: the service type "退换", a
// description of 1 to 300 characters and up to three photos. "提交" uploads the photos one after another, then posts
// the application ("/afterSales/allpy") with their addresses; the shop's confirmation closes the screen. Nothing is
// posted without all its photos, and a second tap while a submission runs does nothing.
class KVRApplyAfterSaleServiceViewController : public KVRTopBarViewController, public ui::TextViewDelegate,
                                               public KVRUserRecordsScreen {
public:
    static constexpr const char* kTitle = "申请售后服务";
    static constexpr const char* kPlaceholder = "请在此描述详细问题";
    static constexpr const char* kNoDescriptionText = "请详细的描述您的问题！";
    static constexpr const char* kTooLongText = "最多输入300个字符！";
    static constexpr const char* kUploadFailedText = "图片上传出错，请稍后重试！";
    static constexpr const char* kSucceededText = "售后服务申请成功！";
    static constexpr std::size_t kMaxDescriptionLength = 300;
    // "退换", the one service type offered.
    static constexpr int kServiceType = 1;

    std::string typeName() const override { return "KVRApplyAfterSaleServiceViewController"; }

    // The order of the centre's first list; given before the screen shows.
    void setDataDict(const base::Json& order) { dataDict = order; }

    base::Json dataDict = base::Json::object();
    std::shared_ptr<ui::ScrollView> bgView;
    std::shared_ptr<IWTextView> reachData;
    std::shared_ptr<KVRAfterMarketingSaleServiceAddImageView> addImageView;
    std::shared_ptr<ui::Button> commentBtn;

    void viewDidLoad() override;

    // "提交": the check, then the uploads and the application.
    void submit();
    void uploadCommentImage();
    void uploadCommentWithUrls(const std::optional<std::vector<std::string>>& urls);
    // The parameters of "/afterSales/allpy".
    base::Json applicationParameters(const std::optional<std::vector<std::string>>& urls) const;
    bool isSubmitting() const { return submitting_; }

    void textViewDidBeginEditing(ui::TextView& view) override;
    void textViewDidChange(ui::TextView& view) override;
    void textViewDidEndEditing(ui::TextView& view) override;

private:
    void closeKeyboard();
    std::shared_ptr<ui::View> descriptionPanel_;
    bool submitting_ = false;
};
