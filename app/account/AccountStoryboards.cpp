#include "app/account/AccountStoryboards.h"

#include "app/account/EditAddressViewController.h"
#include "app/account/KVRPromotionInstructionViewController.h"
#include "app/account/ManageAddressViewController.h"
#include "app/account/TTAdressTool.h"
#include "app/account/MinePlaceholderViewController.h"
#include "app/account/MineViewController.h"
#include "app/account/MyPromotionCodeViewController.h"
#include "platform/ui/Storyboard.h"

void registerAccountStoryboards() {
    ui::Storyboard::registerFactory(MineViewController::kStoryboardName, MineViewController::kIdentifier,
                                    [] { return std::make_shared<MineViewController>(); });
    ui::Storyboard::registerFactory(ManageAddressViewController::kStoryboardName,
                                    ManageAddressViewController::kIdentifier,
                                    [] { return std::make_shared<ManageAddressViewController>(); });
    ui::Storyboard::registerFactory(ManageAddressViewController::kStoryboardName,
                                    ManageAddressViewController::kEditorIdentifier,
                                    [] { return std::make_shared<EditAddressViewController>(); });
    // The address files belong to the signed-in user from the start.
    TTAdressTool::registerUserData();
    ui::Storyboard::registerFactory(MyPromotionCodeViewController::kStoryboardName,
                                    MyPromotionCodeViewController::kIdentifier,
                                    [] { return std::make_shared<MyPromotionCodeViewController>(); });
    ui::Storyboard::registerFactory(MyPromotionCodeViewController::kStoryboardName,
                                    KVRPromotionInstructionViewController::kIdentifier,
                                    [] { return std::make_shared<KVRPromotionInstructionViewController>(); });

    // Screens of later subsystems that the user centre opens; each subsystem's own registration replaces its
    // stand-in. (The prescription list registers itself.)
    using Mine = MineViewController;
    MinePlaceholderViewController::registerIfMissing(Mine::kMineSubStoryboard, Mine::kShareGiftIdentifier, "分享得好礼");
    MinePlaceholderViewController::registerIfMissing(Mine::kMineSubStoryboard, Mine::kInvitationIdentifier, "输入邀请码");
    MinePlaceholderViewController::registerIfMissing(Mine::kMineSubStoryboard, Mine::kFlowIdentifier, "我的流量");
    MinePlaceholderViewController::registerIfMissing(Mine::kStoryboardName, Mine::kUserInfoIdentifier, "个人信息");
    MinePlaceholderViewController::registerIfMissing(Mine::kStoryboardName, Mine::kSettingIdentifier, "设置");
    MinePlaceholderViewController::registerIfMissing(Mine::kStoryboardName, Mine::kWaitCommentIdentifier, "评价中心");
    MinePlaceholderViewController::registerIfMissing(Mine::kStoryboardName, Mine::kAfterMarketIdentifier, "售后服务");
    MinePlaceholderViewController::registerIfMissing(Mine::kPendingPaymentStoryboard, Mine::kPendingPaymentIdentifier,
                                                     "待付款");
    MinePlaceholderViewController::registerIfMissing(Mine::kPendingPaymentStoryboard, Mine::kWaitReceivingIdentifier,
                                                     "待收货");
}
