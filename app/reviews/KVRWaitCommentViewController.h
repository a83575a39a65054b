#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/account/KVRShareMaster.h"
#include "app/api/KvrError.h"
#include "app/kit/KVRUserRecordsScreen.h"
#include "app/reviews/KVRTwoListViewController.h"
#include "app/reviews/KVRWaitCommentLeftView.h"
#include "app/reviews/KVRWaitCommentRightView.h"
#include <nlohmann/json.hpp>

#include "platform/base/Json.h"

class KVRWaitCommentScrollView;

// The review centre ("评论中心"): the signed-in shopper's received order items on two pages, those still to review
// (each opens the review form or shares the purchase for a reward of mobile data) and those reviewed (each opens
// its review), under a two-tab bar with the counts. The whole list is fetched again on every appearance, so an item
// reviewed meanwhile has moved. The user centre opens it as "Mine" / "KVRWaitCommentViewController".
class KVRWaitCommentViewController : public KVRTwoListViewController,
                                     public KVRWaitCommentLeftViewToComment,
                                     public KVRWaitCommentRightViewToComment,
                                     public KVRShareMasterDelegate,
                                     public KVRUserRecordsScreen {
public:
    static constexpr const char* kStoryboardName = "Mine";
    static constexpr const char* kIdentifier = "KVRWaitCommentViewController";
    static constexpr const char* kTitle = "评论中心";
    static constexpr const char* kLeftTitleFormat = "商品评价(%zu)";
    static constexpr const char* kRightTitleFormat = "晒单完成(%zu)";

    KVRWaitCommentViewController();
    std::string typeName() const override { return "KVRWaitCommentViewController"; }

    std::shared_ptr<KVRWaitCommentScrollView> scrollView;
    std::shared_ptr<KVRShareMaster> shareMaster;
    std::string shareURL;
    base::Json shareproDict = base::Json::object();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Fetches both lists ("/order/uncommented_list").
    void loadLists();

    void leftToComment(const base::Json& item) override;
    void leftToShare(const base::Json& item) override;
    void rightToComment(const base::Json& item) override;
    void circleBtnPress();
    void friendsBtnPress();
    void shareResult(bool succeeded) override;

protected:
    std::shared_ptr<ui::ScrollView> pageScroller() const override;

private:
    void applyItems(const base::Json& items);
    void sendShare(bool moments);

    std::uint64_t loadTag_ = 0;
    bool reportingShare_ = false;
};
