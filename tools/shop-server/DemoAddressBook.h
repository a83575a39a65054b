#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/Json.h"
#include "tools/shop-server/DemoStoreShared.h"

// The demo shop's address book ("address/…"): the addresses saved, each with the names of its province, city and
// district from the app's region tree, so an address never names a region its codes do not.
class DemoAddressBook {
public:
    using Answer = DemoStoreShared::Answer;
    using Form = DemoStoreShared::Form;

    // The tables this unit keeps.
    static constexpr const char* kTables = R"(
CREATE TABLE addresses (
  address_id INTEGER PRIMARY KEY AUTOINCREMENT, real_name TEXT NOT NULL, mobile TEXT NOT NULL,
  zip_code TEXT NOT NULL, province INTEGER NOT NULL, province_name TEXT NOT NULL, city INTEGER NOT NULL,
  city_name TEXT NOT NULL, district INTEGER NOT NULL, district_name TEXT NOT NULL, address_detail TEXT NOT NULL);
)";

    explicit DemoAddressBook(DemoStoreShared& shared);

    // --- The routes' operations; each takes the store's lock.
    Answer list();
    // A new address ("address_id" 0) or a change to one saved, with a name, a mainland mobile number, a street and
    // regions the tree has.
    Answer save(const Form& form);
    Answer remove(const Form& form);

    // --- For the other units, with the store's lock held.
    std::optional<base::Json> addressById(std::int64_t addressId);

private:
    static base::Json addressJson(const base::Json& row);
    // Names of a province, city and district of the region tree (empty where the ids do not match).
    std::optional<std::array<std::string, 3>> regionNames(std::int64_t province, std::int64_t city,
                                                          std::int64_t district) const;

    DemoStoreShared& shared_;
};
