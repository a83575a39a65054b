#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/account/KVRShareMaster.h"
#include "app/api/KvrError.h"
#include "app/reviews/KVRTopBarViewController.h"
#include "app/reviews/KVRWaitCommentLeftView.h"
#include "app/reviews/KVRWaitCommentRightView.h"
#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/ui/ScrollViewDelegate.h"

class KVRWaitCommentScrollView;
class KVRWaitCommentTopBar;

// The review centre ("评论中心"): the signed-in shopper's received order items on two pages, those still to review
// (each opens the review form or shares the purchase for a reward of mobile data) and those reviewed (each opens
// its review), under a two-tab bar with the counts. The whole list is fetched again on every appearance, so an item
// reviewed meanwhile has moved. The user centre opens it as "Mine" / "KVRWaitCommentViewController".
class KVRWaitCommentViewController : public KVRTopBarViewController,
                                     public KVRWaitCommentLeftViewToComment,
                                     public KVRWaitCommentRightViewToComment,
                                     public KVRShareMasterDelegate,
                                     public ui::ScrollViewDelegate {
public:
    static constexpr const char* kStoryboardName = "Mine";
    static constexpr const char* kIdentifier = "KVRWaitCommentViewController";
    static constexpr const char* kTitle = "评论中心";
    static constexpr const char* kLeftTitleFormat = "商品评价(%zu)";
    static constexpr const char* kRightTitleFormat = "晒单完成(%zu)";
    static constexpr const char* kShareTitle = "最低69块9起包邮送近视镜片！还能轻松拿海量手机流量！";
    static constexpr const char* kShareDescription =
        "你与完美只差一副合适的眼镜，优惠等人，机遇不等人！下载KelvoraAPP，你配眼镜我贴流量！";

    KVRWaitCommentViewController();
    std::string typeName() const override { return "KVRWaitCommentViewController"; }

    std::shared_ptr<KVRWaitCommentTopBar> commentBar;
    std::shared_ptr<KVRWaitCommentScrollView> scrollView;
    std::shared_ptr<KVRShareMaster> shareMaster;
    std::string shareURL;
    base::Json shareproDict = base::Json::object();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Fetches both lists ("/order/uncommented_list").
    void loadLists();
    void leftTabPress();
    void rightTabPress();

    void leftToComment(const base::Json& item) override;
    void leftToShare(const base::Json& item) override;
    void rightToComment(const base::Json& item) override;
    void circleBtnPress();
    void friendsBtnPress();
    void shareResult(bool succeeded) override;

    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

private:
    void applyItems(const base::Json& items);
    void sendShare(bool moments);

    std::uint64_t loadTag_ = 0;
    bool reportingShare_ = false;
};
