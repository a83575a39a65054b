/*
 * Makes the app's storyboard scenes available and connects subsystems that reach each other
 * through callbacks. The tab bar controller's scene is registered here directly; the others come
 * from one registration function per subsystem. In between, the message button, the user centre
 * and the shared-products screen are handed functions leading into chat and the product page, so
 * the calls cross over without those classes being tied together here by more than a function.
 */
#include "app/launch/KelvoraStoryboards.h"

#include "app/account/AccountStoryboards.h"
#include "app/account/MineViewController.h"
#include "app/cart/CartStoryboards.h"
#include "app/chat/ChatStoryboards.h"
#include "app/chat/TTInstantMessage.h"
#include "app/chat/TTMessageCentreObject.h"
#include "app/home/HomeStoryboards.h"
#include "app/launch/KVRTabBarController.h"
#include "app/mall/MallStoryboards.h"
#include "app/kit/KVRMessageButton.h"
#include "app/product/ProductPageOpener.h"
#include "app/product/ProductPageStoryboards.h"
#include "app/rewards/MySharedViewController.h"
#include "app/rewards/RewardsStoryboards.h"
#include "app/kit/KitStoryboards.h"
#include "app/product/PrescriptionStoryboards.h"
#include "app/reviews/ReviewsStoryboards.h"
#include "platform/ui/Storyboard.h"

void registerKelvoraStoryboards() {
    registerKitStoryboards();
    ui::Storyboard::registerFactory(KVRTabBarController::kStoryboardName, KVRTabBarController::kIdentifier,
                                    [] { return KVRTabBarController::makeFromStoryboard(); });
    // Names the scene registered just above as this storyboard's starting one, so both calls must
    // keep using the same identifier.
    ui::Storyboard::setInitialIdentifier(KVRTabBarController::kStoryboardName, KVRTabBarController::kIdentifier);
    registerHomeStoryboards();
    registerMallStoryboards();
    registerCartStoryboards();
    registerAccountStoryboards();
    registerChatStoryboards();

    // The kit's message button and the user centre reach the chat subsystem through these.
    KVRMessageButton::setUnreadSource([] { return TTInstantMessage::sharedInstantMessage().hasUnreadMessage(); });
    // The chat singletons are looked up inside the lambdas, at the time of each call, so
    // connecting them here does not create them.
    KVRMessageButton::setMessageCentreOpener([](const std::shared_ptr<ui::ViewController>& from) {
        TTMessageCentreObject::sharedMessageCentreObject().goMessageCentreWithViewController(from);
    });
    MineViewController::setFeedbackChatOpener(
        [](const std::string& chatter, const std::string& title, const std::shared_ptr<ui::ViewController>& from) {
            TTInstantMessage::sharedInstantMessage().chatWithChatter(chatter, title, from);
        });
    registerRewardsStoryboards();
    MySharedViewController::setProductPageOpener(&pushProductPage);
    registerPrescriptionStoryboards();
    registerProductPageStoryboards();
    registerReviewsStoryboards();
}
