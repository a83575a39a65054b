/*
 * Offers a purchase for sharing in two steps: showSheet puts up the sheet and hands back its
 * master, and send later gives that master the content and starts the chosen share. No state is
 * kept here between the two.
 */
#include "app/reviews/KVRPurchaseShare.h"

#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

std::shared_ptr<KVRShareMaster> KVRPurchaseShare::showSheet(const std::shared_ptr<ui::ViewController>& screen,
                                                            std::weak_ptr<KVRShareMasterDelegate> delegate,
                                                            std::function<void(bool timeline)> chosen) {
    auto master = KVRShareMaster::shareDetialWithCurrentVC(screen);
    if (!master) return nullptr;
    master->setShareDelegate(std::move(delegate));
    master->onTargetChosen(std::move(chosen));
    return master;
}

void KVRPurchaseShare::send(KVRShareMaster& master, bool moments, const std::string& url) {
    // The content goes in first, because the press calls below carry only the share type.
    master.shareDetialWithTittle(kTitle, kDescription, ui::Image::named("share_order.jpg"), url);
    if (moments) {
        master.circleBtnPressWith(KVRShareMaster::kShareTypeCustom);
    } else {
        master.friendsBtnPressWith(KVRShareMaster::kShareTypeCustom);
    }
}
