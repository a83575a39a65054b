#pragma once

#include <functional>
#include <memory>

class KVRAddress;

namespace ui {
class ViewController;
}

// The shared address service: opens the address list to pick or manage, and owns the cached default address
// ("com.kelvora.mine.default_address.plist"). Main thread only.
// A list entry that is not an object or has the id 0 is never taken as an address.
class TTAdressTool {
public:
    static constexpr const char* kDefaultAddressFileName = "com.kelvora.mine.default_address.plist";
    static constexpr const char* kAddressListCacheFileName = "kelvora_address_list_cache.plist";
    // Posted on the main thread when loadDefaultAddress has fetched and stored the member's default address.
    static constexpr const char* kDefaultAddressLoadedNotification = "TTDefaultAddressLoaded";

    static TTAdressTool& sharedAdressTool();

    // Pick mode, behind the login gate: the block gets the tapped address just before the list pops.
    void goSelectAddressActionWithViewController(const std::shared_ptr<ui::ViewController>& controller,
                                                 std::function<void(std::shared_ptr<KVRAddress>)> selectAddress);
    // Manage mode, no gate.
    void goManageAddressActionViewController(const std::shared_ptr<ui::ViewController>& controller);

    // The held default address, read from its file when none is held.
    std::shared_ptr<KVRAddress> defaultAddress();
    // Holds and writes the address; given none, drops the held one and deletes the file.
    void setDefaultAddress(std::shared_ptr<KVRAddress> address);
    // After a sign-in: when no default address is cached, takes the first of the user's list (and, when no
    // default prescription is stored, the first prescription). Reports nothing.
    void loadDefaultAddress();

    // The default address, the address-list cache and the default prescription are one user's data: registered
    // once with the app delegate's user-change hook, which deletes them (and the held default) when another
    // member signs in or the user signs out. Called at start-up and on first use.
    static void registerUserData();
    static constexpr const char* kListPath = "address/list";
    static constexpr const char* kOptometryListPath = "optometry/list_new";

    TTAdressTool(const TTAdressTool&) = delete;
    TTAdressTool& operator=(const TTAdressTool&) = delete;

private:
    TTAdressTool();
    std::shared_ptr<KVRAddress> defaultAddress_;
};
