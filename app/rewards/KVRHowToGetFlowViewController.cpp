/*
 * Loads the address held in getFlowUrl once, when the view loads.
 */
#include "app/rewards/KVRHowToGetFlowViewController.h"

void KVRHowToGetFlowViewController::viewDidLoad() {
    KVRRewardWebViewController::viewDidLoad();
    setTitle(kTitle);
    loadPage(getFlowUrl);
}
