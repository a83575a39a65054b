/*
 * Registers the profile screens under one storyboard name, so that each can be created by its
 * identifier, along with a cell's nib and the share list's cache file. It has to run before one of
 * these screens is requested.
 */
#include "app/rewards/ProfileStoryboards.h"

#include "app/rewards/EditGenderViewController.h"
#include "app/rewards/EditNickNameViewController.h"
#include "app/rewards/KVRSettingViewController.h"
#include "app/rewards/MySharedViewController.h"
#include "app/rewards/TTImageArrowCell.h"
#include "app/rewards/UserInfoViewController.h"
#include "platform/ui/Storyboard.h"

void registerProfileStoryboards() {
    const std::string mine = UserInfoViewController::kStoryboardName;
    ui::Storyboard::registerFactory(mine, UserInfoViewController::kIdentifier,
                                    [] { return std::make_shared<UserInfoViewController>(); });
    ui::Storyboard::registerFactory(mine, EditNickNameViewController::kIdentifier,
                                    [] { return std::make_shared<EditNickNameViewController>(); });
    ui::Storyboard::registerFactory(mine, EditGenderViewController::kIdentifier,
                                    [] { return std::make_shared<EditGenderViewController>(); });
    ui::Storyboard::registerFactory(mine, KVRSettingViewController::kIdentifier,
                                    [] { return std::make_shared<KVRSettingViewController>(); });
    // The screen must be owned by a shared_ptr, as its callbacks and delegates rely on
    // weak_from_this.
    ui::Storyboard::registerFactory(mine, MySharedViewController::kIdentifier,
                                    [] { return std::make_shared<MySharedViewController>(); });
    TTImageArrowCell::registerNib();
    // Done here and not in the screen, so the cache file is registered even if the list is never
    // opened.
    MySharedViewController::registerUserData();
}
