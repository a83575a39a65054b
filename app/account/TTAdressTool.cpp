#include "app/account/TTAdressTool.h"

#include <utility>

#include "app/api/records/KVRAddress.h"
#include "app/kit/TTCacheUtil.h"

// The list screens and the default-address load are completed with the address book; until then the tool keeps
// the default address only.

TTAdressTool& TTAdressTool::sharedAdressTool() {
    static TTAdressTool tool;
    return tool;
}

void TTAdressTool::goSelectAddressActionWithViewController(const std::shared_ptr<ui::ViewController>&,
                                                           std::function<void(std::shared_ptr<KVRAddress>)>) {}

void TTAdressTool::goManageAddressActionViewController(const std::shared_ptr<ui::ViewController>&) {}

std::shared_ptr<KVRAddress> TTAdressTool::defaultAddress() {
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

void TTAdressTool::loadDefaultAddress() {}
