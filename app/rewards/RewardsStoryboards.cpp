/*
 * Hands factories to the storyboard and nib registries, so that the wallet's screens and cells can
 * be made by identifier. The one public function installs the sign-in's popup hook, has the
 * profile side register itself, then adds the wallet's own scenes and cell nibs. Registration
 * builds no screen, cell or popup: the lambdas do that when they run, so this has to happen before
 * the first scene or nib is asked for.
 */
#include "app/rewards/RewardsStoryboards.h"

#include <utility>

#include "app/account/KVRSignInSupport.h"
#include "app/rewards/KVREnterInvitationCodeViewController.h"
#include "app/rewards/KVRExchangeSuccessViewController.h"
#include "app/rewards/KVRExtractFlowViewController.h"
#include "app/rewards/KVRFlowDetailHeaderTableViewCell.h"
#include "app/rewards/KVRFlowDetailTableViewCell.h"
#include "app/rewards/KVRFlowDetailViewController.h"
#include "app/rewards/KVRGetFlowView.h"
#include "app/rewards/KVRHowToGetFlowViewController.h"
#include "app/rewards/KVRMineFlowViewController.h"
#include "app/rewards/ProfileStoryboards.h"
#include "app/rewards/KVRShareGetGiftViewController.h"
#include "app/rewards/KVRTrafficDetailTableViewCell.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Storyboard.h"

namespace {

// Screen needs a default constructor, and each run of the lambda gives a new instance. The
// storyboard name is the same for all of them, so the identifier alone tells the scenes apart.
template <class Screen>
void registerMineSubScene(const char* identifier) {
    ui::Storyboard::registerFactory(KVRMineFlowViewController::kStoryboardName, identifier,
                                    [] { return std::make_shared<Screen>(); });
}

} // namespace

void registerRewardsStoryboards() {
    KVRSignInSupport::setFlowPopup([](long long flowCount, std::function<void()> dismissed) {
        auto popup = KVRGetFlowView::initWithFlow(flowCount);
        // Set before show(), so the callback is in place by the time the popup can be closed.
        popup->setDismissBlock(std::move(dismissed));
        popup->show();
    });
    registerProfileStoryboards();

    // The traffic wallet and the screens it leads to.
    registerMineSubScene<KVRMineFlowViewController>(KVRMineFlowViewController::kIdentifier);
    registerMineSubScene<KVRExtractFlowViewController>(KVRExtractFlowViewController::kIdentifier);
    registerMineSubScene<KVRFlowDetailViewController>(KVRFlowDetailViewController::kIdentifier);
    registerMineSubScene<KVRHowToGetFlowViewController>(KVRHowToGetFlowViewController::kIdentifier);
    registerMineSubScene<KVREnterInvitationCodeViewController>(KVREnterInvitationCodeViewController::kIdentifier);
    registerMineSubScene<KVRExchangeSuccessViewController>(KVRExchangeSuccessViewController::kIdentifier);
    registerMineSubScene<KVRShareGetGiftViewController>(KVRShareGetGiftViewController::kIdentifier);
    ui::Nib::registerFactory(KVRTrafficDetailTableViewCell::kNibName,
                             [] { return KVRTrafficDetailTableViewCell::create(); });
    ui::Nib::registerFactory(KVRFlowDetailTableViewCell::kNibName, [] { return KVRFlowDetailTableViewCell::create(); });
    ui::Nib::registerFactory(KVRFlowDetailHeaderTableViewCell::kNibName,
                             [] { return KVRFlowDetailHeaderTableViewCell::create(); });
}
