#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/kit/TTBaseViewController.h"
#include "app/kit/TTSettingGroup.h"
#include "platform/base/Json.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"

class MineHeaderReusableView;

namespace ui {
class CollectionView;
}

// The user centre, root of the fourth tab (storyboard "Mine", identifier "MineViewController"): the header with
// the user and the four order counters, then a grid of rows opening the user's other screens; settings on the left
// of the bar, the message centre on the right.
//
// The header shows the user signed in now on every appearance (not only when counters arrive), and counters of a
// signed-out visit are cleared, so a previous user's name and counts never stay on screen.
class MineViewController : public TTBaseViewController,
                           public ui::CollectionViewDataSource,
                           public ui::CollectionViewDelegateFlowLayout {
public:
    static constexpr const char* kStoryboardName = "Mine";
    static constexpr const char* kIdentifier = "MineViewController";
    static constexpr const char* kTitle = "我的";
    static constexpr double kSpacerHeight = 10;
    static constexpr double kRowHeight = 48;

    // Scenes of other subsystems the rows and header open (identifier = class name where none is given).
    static constexpr const char* kMineSubStoryboard = "MineSub";
    static constexpr const char* kShareGiftIdentifier = "KVRShareGetGiftViewController";
    static constexpr const char* kInvitationIdentifier = "KVREnterInvitationCodeViewController";
    static constexpr const char* kFlowIdentifier = "KVRMineFlowViewController";
    static constexpr const char* kOptometryStoryboard = "OptometryList";
    static constexpr const char* kOptometryIdentifier = "OptometryListViewController";
    static constexpr const char* kPendingPaymentStoryboard = "Cart3.0";
    static constexpr const char* kPendingPaymentIdentifier = "PendingPaymentListViewController";
    static constexpr const char* kUserInfoIdentifier = "UserInfoViewController";
    static constexpr const char* kWaitReceivingIdentifier = "KVRWaitReceivingViewController";
    static constexpr const char* kWaitCommentIdentifier = "KVRWaitCommentViewController";
    static constexpr const char* kAfterMarketIdentifier = "KVRAfterMarketViewController";
    static constexpr const char* kSettingIdentifier = "KVRSettingViewController";
    static constexpr const char* kFeedbackChatter = "kvrpm";
    static constexpr const char* kFeedbackTitle = "吐槽";

    // The feedback chat lives in the chat subsystem above this one; the app's start-up registers how to open it.
    using FeedbackChatOpener = std::function<void(const std::string& chatter, const std::string& title,
                                                  const std::shared_ptr<ui::ViewController>& from)>;
    static void setFeedbackChatOpener(FeedbackChatOpener opener);

    MineViewController();
    ~MineViewController() override;
    std::string typeName() const override { return "MineViewController"; }
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;

    // Asks for the order counters; a successful reply for the user still signed in replaces them.
    void loadViewInfo();

    // --- Header actions.
    void viewInfoClicked();
    void pendingPayment();
    void pendingReceivingButtonClicked();
    void pendingCommentButtonClicked();
    void pendingRepairButtonClicked();
    void myOrderListButtonClicked() {}
    void messageAction();
    void settingAction();

    // --- Grid.
    int numberOfSections(ui::CollectionView& collectionView) override;
    int numberOfItems(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;
    std::shared_ptr<ui::CollectionReusableView> viewForSupplementaryElement(ui::CollectionView& collectionView,
                                                                            const std::string& kind,
                                                                            const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> referenceSizeForHeader(ui::CollectionView& collectionView, int section) override;
    std::optional<ui::Size> referenceSizeForFooter(ui::CollectionView& collectionView, int section) override;
    void didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

    std::vector<TTSettingGroup> dataList;
    // The last "data" of a successful order-count reply; null when none (or nobody is signed in).
    std::shared_ptr<const base::Json> badgeDict;
    std::shared_ptr<ui::CollectionView> collectionView;

private:
    void buildGroups();
    // Behind the login gate (when `gated`): pushes the scene with the tab bar hidden.
    void pushScene(const std::string& storyboardName, const std::string& identifier, bool gated);
    bool isSignedIn() const;

    base::ObserverToken loadInfoObservation_;
    std::uint64_t badgeRequestTag_ = 0;
};
