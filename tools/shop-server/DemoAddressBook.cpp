/*
 * Answers the address routes from the store's `addresses` table, with one JSON form for listed and
 * saved addresses. The operations list, save and remove hold the shared mutex from start to end,
 * so what they check still holds when they write; addressOf and regionNames take no lock and count
 * on the caller's. Ownership is part of each query, which makes another shopper's address look the
 * same as a missing one. Region names are never taken from the form: save looks them up by their
 * codes and stores them with the address.
 */
#include "tools/shop-server/DemoAddressBook.h"

#include <vector>

#include <nlohmann/json.hpp>

#include "tools/shop-server/DemoInput.h"
#include "tools/shop-server/DemoStoreValues.h"

namespace {

using base::Json;
using namespace demostore;

// Longer than the app's address editor lets a person type (a name of 20 and a street of 40 UTF-16 units), as long as
// a delivery label holds; a postcode of China's six digits or another country's up to ten characters.
constexpr DemoInput::Text kRealName = {"收货人姓名", 25};
constexpr DemoInput::Text kAddressDetail = {"具体地址", 120};
constexpr DemoInput::Text kZipCode = {"邮政编码", 10};
// Takes its bound from kMostKept, so changing the limit in the header is enough.
constexpr DemoInput::Records kAddressesKept = {"个收货地址", DemoAddressBook::kMostKept};

} // namespace

DemoAddressBook::DemoAddressBook(DemoStoreShared& shared) : shared_(shared) {}

// Picks the columns one by one, which keeps the row's `owner` out of the answer.
Json DemoAddressBook::addressJson(const Json& row) {
    return {{"address_id", columnInteger(row, "address_id")}, {"real_name", columnText(row, "real_name")},
            {"mobile", columnText(row, "mobile")},            {"zip_code", columnText(row, "zip_code")},
            {"province", columnInteger(row, "province")},      {"province_name", columnText(row, "province_name")},
            {"city", columnInteger(row, "city")},              {"city_name", columnText(row, "city_name")},
            {"district", columnInteger(row, "district")},      {"district_name", columnText(row, "district_name")},
            {"address_detail", columnText(row, "address_detail")}};
}

// The id is the table's primary key, so at most one row comes back. The caller holds the store's
// mutex.
std::optional<Json> DemoAddressBook::addressOf(const DemoShopper& shopper, std::int64_t addressId) {
    auto rows =
        shared_.db.query("SELECT * FROM addresses WHERE address_id = ? AND owner = ?", {addressId, shopper.id()});
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

// Tells two cases apart: without an `areas` array any ids are accepted with three empty names,
// while with a tree, ids that do not form one branch give nothing. A city listed under another
// province is such a mismatch, since each level is searched only inside the entry found above it.
std::optional<std::array<std::string, 3>> DemoAddressBook::regionNames(std::int64_t province, std::int64_t city,
                                                                       std::int64_t district) const {
    const Json& tree = shared_.regionTree;
    // Without a region tree the names stay empty.
    const Json* areas = base::objectForKeyNotNull(tree, "areas");
    if (!areas || !areas->is_array()) return std::array<std::string, 3>{};
    // The entry of `parent`'s list under `listKey` whose `idKey` is `id`.
    auto named = [](const Json* parent, const char* listKey, const char* idKey, std::int64_t id) -> const Json* {
        const Json* list = parent ? base::objectForKeyNotNull(*parent, listKey) : nullptr;
        if (!list || !list->is_array()) return nullptr;
        for (const auto& entry : *list) {
            if (integerAt(entry, idKey) == id) return &entry;
        }
        return nullptr;
    };
    // A null parent passes through `named` as null, so a miss at any level ends in a null `d`, and
    // the single check below covers all three.
    const Json* p = named(&tree, "areas", "province_id", province);
    const Json* c = named(p, "cities", "city_id", city);
    const Json* d = named(c, "districts", "district_id", district);
    if (!d) return std::nullopt;
    return std::array<std::string, 3>{textOf(*p, "province_name"), textOf(*c, "city_name"), textOf(*d, "district_name")};
}

DemoAddressBook::Answer DemoAddressBook::list(const DemoShopper& shopper) {
    std::lock_guard lock(shared_.mutex);
    Json list = Json::array();
    // Ids rise as addresses are added, so the oldest comes first and an edit does not move an
    // address. Deleting the first makes the next one the default.
    for (const auto& row :
         shared_.db.query("SELECT * FROM addresses WHERE owner = ? ORDER BY address_id", {shopper.id()})) {
        list.push_back(addressJson(row));
    }
    return ok(std::move(list));
}

// Runs every check before the first write, so a refusal leaves the table as it was. The order of
// the checks decides which message a form with several mistakes gets.
DemoAddressBook::Answer DemoAddressBook::save(const DemoShopper& shopper, const Form& form) {
    std::lock_guard lock(shared_.mutex);
    const auto addressId = idField(form, "address_id");
    // A missing field becomes empty text and so meets the same refusal as one left blank.
    const std::string name = field(form, "real_name").value_or("");
    const auto mobile = DemoInput::mobileNumber(field(form, "mobile").value_or(""));
    const std::string zipCode = field(form, "zip_code").value_or("");
    const std::string detail = field(form, "address_detail").value_or("");
    if (!addressId) return refused("地址不存在");
    // Id 0 stands for a new address and skips the lookup; any other id must already be the
    // shopper's.
    if (*addressId != 0 && !addressOf(shopper, *addressId)) return refused("地址不存在");
    if (name.empty()) return refused("收货人姓名不能为空");
    if (auto refusal = DemoInput::nameRefusal(name, kRealName)) return refused(*refusal);
    if (!mobile) return refused("手机号码输入错误");
    if (auto refusal = DemoInput::textRefusal(zipCode, kZipCode)) return refused(*refusal);
    if (detail.empty()) return refused("具体地址不能为空");
    if (auto refusal = DemoInput::textRefusal(detail, kAddressDetail)) return refused(*refusal);
    const auto province = idField(form, "province");
    const auto city = idField(form, "city");
    const auto district = idField(form, "district");
    // The tree is searched only when all three codes could be read; a missing code ends in the
    // same refusal as an unknown region.
    const auto names = province && city && district ? regionNames(*province, *city, *district) : std::nullopt;
    if (!names) return refused("所在区域不能为空");
    if (*addressId == 0) {
        // Counted for new addresses only, so a shopper with a full book of 20 can still change
        // one.
        const auto count = static_cast<std::size_t>(shared_.ownedRows("addresses", shopper.id()));
        if (auto refusal = DemoInput::recordsRefusal(count, kAddressesKept)) return refused(*refusal);
    }
    // The order must match the first ten columns of both statements below. The insert then adds
    // the owner as its eleventh value; the update adds the id and the owner for its WHERE clause.
    std::vector<Json> values = {name,      *mobile,     zipCode,   *province, (*names)[0], *city,
                                (*names)[1], *district, (*names)[2], detail};
    if (*addressId == 0) {
        values.push_back(shopper.id());
        shared_.db.execute("INSERT INTO addresses (real_name, mobile, zip_code, province, province_name, city, "
                           "city_name, district, district_name, address_detail, owner) VALUES (?, ?, ?, ?, ?, ?, ?, "
                           "?, ?, ?, ?)",
                           values);
    } else {
        values.push_back(*addressId);
        values.push_back(shopper.id());
        shared_.db.execute("UPDATE addresses SET real_name = ?, mobile = ?, zip_code = ?, province = ?, "
                           "province_name = ?, city = ?, city_name = ?, district = ?, district_name = ?, "
                           "address_detail = ? WHERE address_id = ? AND owner = ?",
                           values);
    }
    // Read under the same lock as the insert, so no other shopper's insert can come between and
    // change the last id.
    const std::int64_t savedId = *addressId == 0 ? shared_.db.lastInsertId() : *addressId;
    // Reads the row back, so the answer shows what was stored. It can be dereferenced because the
    // row was just written or checked, with the lock still held.
    return ok(addressJson(*addressOf(shopper, savedId)), "保存成功");
}

DemoAddressBook::Answer DemoAddressBook::remove(const DemoShopper& shopper, const Form& form) {
    std::lock_guard lock(shared_.mutex);
    const auto addressId = idField(form, "address_id");
    // Checked first because a DELETE that matches no row would otherwise be answered as a success,
    // for instance when the same address is removed twice.
    if (!addressId || !addressOf(shopper, *addressId)) return refused("地址不存在");
    shared_.db.execute("DELETE FROM addresses WHERE address_id = ? AND owner = ?", {*addressId, shopper.id()});
    return ok(Json::object(), "删除成功");
}
