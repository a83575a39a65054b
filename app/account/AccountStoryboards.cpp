/*
 * Ties account screens to storyboard names and scene identifiers, so that code can ask for a scene
 * without knowing the class behind it. One function registers a factory for each of five
 * controllers and, between them, has TTAdressTool register its user data. It has to run before one
 * of these scenes is requested.
 */
#include "app/account/AccountStoryboards.h"

#include "app/account/EditAddressViewController.h"
#include "app/account/KVRPromotionInstructionViewController.h"
#include "app/account/ManageAddressViewController.h"
#include "app/account/TTAdressTool.h"
#include "app/account/MineViewController.h"
#include "app/account/MyPromotionCodeViewController.h"
#include "platform/ui/Storyboard.h"

void registerAccountStoryboards() {
    ui::Storyboard::registerFactory(MineViewController::kStoryboardName, MineViewController::kIdentifier,
                                    [] { return std::make_shared<MineViewController>(); });
    ui::Storyboard::registerFactory(ManageAddressViewController::kStoryboardName,
                                    ManageAddressViewController::kIdentifier,
                                    [] { return std::make_shared<ManageAddressViewController>(); });
    // The editor shares a storyboard name with ManageAddressViewController, so only the identifier
    // tells the two scenes apart. The factory returns a new controller on each call, so one edit's
    // fields never carry over to the next.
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
}
