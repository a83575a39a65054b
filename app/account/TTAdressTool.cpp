/*
 * Opens the address list in pick or manage mode and keeps one default address in memory, backed by
 * a cache file. After a sign-in, loadDefaultAddress fills that address and the default
 * prescription from the first usable entries of two server lists, and posts a notification once
 * the address is stored. Replies are matched to the user by a generation number taken before
 * sending. The constructor registers the cached data for deletion on a user change, so creating
 * the shared tool is enough to set that up.
 */
#include "app/account/TTAdressTool.h"

#include <filesystem>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/account/KVRDefaultOptometryStore.h"
#include "app/account/KVRLoginMaster.h"
#include "app/account/ManageAddressViewController.h"
#include "app/api/APIClient.h"
#include "app/api/Response.h"
#include "app/api/records/KVRAddress.h"
#include "app/api/records/KVROptometry.h"
#include "app/api/records/KVRUser.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/TTCacheUtil.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/PrivateFiles.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

namespace {

std::uint64_t adressToolGeneration() {
    auto delegate = AppDelegate::appDelegate();
    return delegate ? delegate->userGeneration() : 0;
}

// A user record alone is not enough, since it can exist without being logged in; no delegate or no
// user counts as signed out.
bool adressToolSignedIn() {
    auto delegate = AppDelegate::appDelegate();
    auto user = delegate ? delegate->user<KVRUser>() : nullptr;
    return user && user->isLogin;
}

// The first entry of a successful list reply that is an object (and, for addresses, has an id), or nothing.
std::optional<base::Json> adressToolFirstEntry(const base::Json& reply, bool needsAddressID) {
    auto response = Response::responseWithDict(reply);
    if (response->code != 1 || !response->data || !response->data->is_array()) return std::nullopt;
    for (const auto& entry : *response->data) {
        if (!entry.is_object()) continue;
        // With the ids 0, 7 and 9 in that order, the entry with id 7 is returned.
        if (needsAddressID && KVRAddress::addressWithDict(entry)->addressID == 0) continue;
        return entry;
    }
    return std::nullopt;
}

std::shared_ptr<ManageAddressViewController> adressListScreen() {
    auto storyboard = ui::Storyboard::named(ManageAddressViewController::kStoryboardName);
    return std::dynamic_pointer_cast<ManageAddressViewController>(
        storyboard ? storyboard->instantiate(ManageAddressViewController::kIdentifier) : nullptr);
}

} // namespace

TTAdressTool::TTAdressTool() { registerUserData(); }

TTAdressTool& TTAdressTool::sharedAdressTool() {
    static TTAdressTool tool;
    return tool;
}

void TTAdressTool::registerUserData() {
    static bool registered = false;
    if (registered) return;
    // Set before registering, so that later calls, from the constructor or from
    // loadDefaultAddress, register nothing twice.
    registered = true;
    AppDelegate::registerUserFile(kDefaultAddressFileName);
    AppDelegate::registerUserFile(kAddressListCacheFileName);
    // The two files above are registered by name; this cleaner adds the copy held in memory, which
    // defaultAddress() would otherwise go on returning to the next user, and the prescription
    // file.
    AppDelegate::registerUserDataCleaner([] {
        sharedAdressTool().defaultAddress_.reset();
        base::PrivateFiles::remove(KVRDefaultOptometryStore::getTheDefaultOptometryPath());
    });
}

void TTAdressTool::goSelectAddressActionWithViewController(
    const std::shared_ptr<ui::ViewController>& controller,
    std::function<void(std::shared_ptr<KVRAddress>)> selectAddress) {
    // Holds the callback by value because it may run after this method has returned, once the
    // login finishes.
    auto push = [selectAddress](const std::shared_ptr<ui::ViewController>& from) {
        auto navigation = from ? from->navigationController() : nullptr;
        auto screen = adressListScreen();
        if (!navigation || !screen) return;
        screen->action = ManageAddressViewController::kActionPick;
        screen->addressBlock = [selectAddress](std::shared_ptr<KVRAddress> address) {
            if (selectAddress && address) selectAddress(std::move(address));
        };
        navigation->pushViewController(screen, true);
    };
    if (adressToolSignedIn()) {
        push(controller);
        return;
    }
    // A weak reference keeps a pending login from holding the screen. If the screen has gone by
    // then, or the login did not succeed, nothing is pushed and the callback is not called.
    std::weak_ptr<ui::ViewController> weak = controller;
    KVRLoginMaster::executionWithCurrentVC(controller, [weak, push](bool isLogin) {
        auto from = weak.lock();
        if (from && isLogin) push(from);
    });
}

void TTAdressTool::goManageAddressActionViewController(const std::shared_ptr<ui::ViewController>& controller) {
    auto navigation = controller ? controller->navigationController() : nullptr;
    auto screen = adressListScreen();
    if (!navigation || !screen) return;
    screen->action = ManageAddressViewController::kActionManage;
    screen->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(screen, true);
}

std::shared_ptr<KVRAddress> TTAdressTool::defaultAddress() {
    // While the file yields no address nothing is held, so the next call tries the file again.
    if (!defaultAddress_) defaultAddress_ = TTCacheUtil::objectFromFile<KVRAddress>(kDefaultAddressFileName);
    return defaultAddress_;
}

void TTAdressTool::setDefaultAddress(std::shared_ptr<KVRAddress> address) {
    defaultAddress_ = std::move(address);
    if (defaultAddress_) {
        TTCacheUtil::writeObject(defaultAddress_, kDefaultAddressFileName);
    } else {
        TTCacheUtil::removeObjectForName(kDefaultAddressFileName);
    }
}

void TTAdressTool::loadDefaultAddress() {
    registerUserData();
    if (defaultAddress()) return;
    const base::Json parameters = {{"last_id", "0"}, {"page_size", "1000"}};
    // Taken before sending: if it is 4 now and 5 when a reply arrives, that reply is ignored.
    const std::uint64_t generation = adressToolGeneration();
    // Answers that arrive after another user signed in (or out) are dropped.
    APIClient::sharedClient().request(
        kListPath, parameters,
        [generation](const net::HttpTask*, const base::Json& reply) {
            if (generation != adressToolGeneration()) return;
            if (auto first = adressToolFirstEntry(reply, true)) {
                sharedAdressTool().setDefaultAddress(KVRAddress::addressWithDict(*first));
                base::NotificationCenter::defaultCenter().post(kDefaultAddressLoadedNotification);
            }
        },
        [](const net::HttpTask*, const net::HttpError&) {});
    // Checked without waiting for the address answer, so the two requests are independent and one
    // can fail without stopping the other.
    if (KVRDefaultOptometryStore::defaultOptometry()) return;
    APIClient::sharedClient().request(
        kOptometryListPath, parameters,
        [generation](const net::HttpTask*, const base::Json& reply) {
            if (generation != adressToolGeneration()) return;
            if (auto first = adressToolFirstEntry(reply, false)) {
                KVRDefaultOptometryStore::storeDefaultOptometry(KVROptometry::optometryWithDictionary(*first));
            }
        },
        [](const net::HttpTask*, const net::HttpError&) {});
}
