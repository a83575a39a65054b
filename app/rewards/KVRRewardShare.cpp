/*
 * Opens a share sheet wired to a screen's delegate and send handler, and passes a chosen share on
 * to the share master. The caller keeps the master that openSheet returns and hands it back as
 * `previous` next time, which is how the older sheet is found and taken off the screen.
 */
#include "app/rewards/KVRRewardShare.h"

#include "app/account/ShareView.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

std::shared_ptr<KVRShareMaster> KVRRewardShare::openSheet(const std::shared_ptr<ui::ViewController>& screen,
                                                          const std::shared_ptr<KVRShareMaster>& previous,
                                                          std::weak_ptr<KVRShareMasterDelegate> delegate,
                                                          std::function<void(bool moments)> send) {
    // An earlier sheet is dropped, not left under the new one.
    if (previous && previous->shareView()) previous->shareView()->removeFromSuperview();
    auto master = KVRShareMaster::shareDetialWithCurrentVC(screen);
    master->setShareDelegate(std::move(delegate));
    master->onTargetChosen(std::move(send));
    return master;
}

void KVRRewardShare::send(KVRShareMaster& master, const std::string& title, const std::string& description,
                          std::shared_ptr<ui::Image> image, const std::string& url, bool moments) {
    // The texts, picture and address go into the master first, because the two press calls below
    // carry nothing but the share type.
    master.shareDetialWithTittle(title, description, std::move(image), url);
    if (moments) {
        master.circleBtnPressWith(kShareType);
    } else {
        master.friendsBtnPressWith(kShareType);
    }
}
