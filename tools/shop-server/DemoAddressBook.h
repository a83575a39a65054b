#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/Json.h"
#include "tools/shop-server/DemoStoreShared.h"

// The demo shop's address books ("address/…"): each shopper's own addresses (the seed's the member's), each with the
// names of its province, city and district from the app's region tree, so an address never names a region its codes
// do not. The default address is the first of a shopper's list. Another shopper's address is answered as one that
// does not exist, to the routes that change one as to the orders that would ship to it.
class DemoAddressBook {
public:
    using Answer = DemoStoreShared::Answer;
    using Form = DemoStoreShared::Form;

    // The tables this unit keeps.
    static constexpr const char* kTables = R"(
CREATE TABLE addresses (
  address_id INTEGER PRIMARY KEY AUTOINCREMENT, owner INTEGER NOT NULL, real_name TEXT NOT NULL, mobile TEXT NOT NULL,
  zip_code TEXT NOT NULL, province INTEGER NOT NULL, province_name TEXT NOT NULL, city INTEGER NOT NULL,
  city_name TEXT NOT NULL, district INTEGER NOT NULL, district_name TEXT NOT NULL, address_detail TEXT NOT NULL);
)";

    // The most addresses a shopper keeps.
    static constexpr std::size_t kMostKept = 20;

    explicit DemoAddressBook(DemoStoreShared& shared);

    // --- The routes' operations on the shopper's own addresses; each takes the store's lock.
    Answer list(const DemoShopper& shopper);
    // A new address ("address_id" 0, while the shopper keeps fewer than kMostKept) or a change to one of the
    // shopper's, with a name, a mainland mobile number (kept as its 11 digits however it was written), a street and
    // regions the tree has; names, postcode and street within their bounds in characters.
    Answer save(const DemoShopper& shopper, const Form& form);
    Answer remove(const DemoShopper& shopper, const Form& form);

    // --- For the other units, with the store's lock held.
    // The shopper's address `addressId`; nothing when it is not one of theirs.
    std::optional<base::Json> addressOf(const DemoShopper& shopper, std::int64_t addressId);

private:
    static base::Json addressJson(const base::Json& row);
    // Names of a province, city and district of the region tree (empty where the ids do not match).
    std::optional<std::array<std::string, 3>> regionNames(std::int64_t province, std::int64_t city,
                                                          std::int64_t district) const;

    DemoStoreShared& shared_;
};
