#include "app/launch/KelvoraStoryboards.h"

#include "app/account/AccountStoryboards.h"
#include "app/cart/CartStoryboards.h"
#include "app/chat/ChatStoryboards.h"
#include "app/home/HomeStoryboards.h"
#include "app/launch/KVRTabBarController.h"
#include "app/rewards/RewardsStoryboards.h"
#include "app/kit/KitStoryboards.h"
#include "app/product/PrescriptionStoryboards.h"
#include "platform/ui/Storyboard.h"

void registerKelvoraStoryboards() {
    registerKitStoryboards();
    ui::Storyboard::registerFactory(KVRTabBarController::kStoryboardName, KVRTabBarController::kIdentifier,
                                    [] { return KVRTabBarController::makeFromStoryboard(); });
    ui::Storyboard::setInitialIdentifier(KVRTabBarController::kStoryboardName, KVRTabBarController::kIdentifier);
    registerHomeStoryboards();
    registerCartStoryboards();
    registerAccountStoryboards();
    registerChatStoryboards();
    registerRewardsStoryboards();
    registerPrescriptionStoryboards();
}
