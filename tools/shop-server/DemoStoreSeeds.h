#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/base/Json.h"

struct DemoStoreShared;
class DemoAddressBook;

// What a fresh demo shop holds, from its catalogue and the demo fixtures (the replies a fresh shop gives: the cart, the
// address list, the order list, the voucher lists, the coupons, the reviews): every choice's stock and the flash sales,
// the member's cart, addresses, orders and vouchers, the vouchers the shop's codes redeem and the coupons it gives
// away. The moments of the seed orders, vouchers and coupons
// keep their distance from their list's "server_time", the moment the list was recorded, so they are as old at every
// start (DemoStore::seedAge). A seed order is numbered from the moment it was placed as every order is, and made of the
// catalogue's choices at what their pages charge without a flash sale, with the lens list's lenses; its lines that the
// seed reviews ("order/uncommented_list.json") name are reviewed.
class DemoStoreSeeds {
public:
    DemoStoreSeeds(DemoStoreShared& shared, DemoAddressBook& addresses);

    // Fills the store's tables, with its lock held; false, with `error` set, when a seed file is not readable JSON.
    bool seed(const std::filesystem::path& fixtures, std::string& error);

private:
    void seedStock();
    void seedCart(const base::Json& cart, std::int64_t owner);
    // The member's vouchers and those the shop's codes redeem, each list with its age.
    void seedVouchers(const base::Json& owned, std::int64_t ownedAge, const base::Json& redeemable,
                      std::int64_t redeemableAge);
    // Marks reviewed the member's order lines the seed reviews name.
    void seedReviewed(const base::Json& reviews);
    void seedCoupons(const base::Json& list, std::int64_t shift);
    void seedAddresses(const base::Json& list);
    void seedOrders(const base::Json& list, std::int64_t shift);

    DemoStoreShared& shared_;
    DemoAddressBook& addresses_;
};
