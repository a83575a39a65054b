#include "app/rewards/RewardsStoryboards.h"

#include <utility>

#include "app/account/KVRSignInSupport.h"
#include "app/rewards/KVRGetFlowView.h"
#include "app/rewards/ProfileStoryboards.h"

void registerRewardsStoryboards() {
    KVRSignInSupport::setFlowPopup([](long long flowCount, std::function<void()> dismissed) {
        auto popup = KVRGetFlowView::initWithFlow(flowCount);
        popup->setDismissBlock(std::move(dismissed));
        popup->show();
    });
    registerProfileStoryboards();
}
