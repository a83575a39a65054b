/*
 * Fills an address from a server reply or from an archive, and writes it to one. Both sources use
 * the same keys, with "province", "city" and "district" holding the ids and the "_name" keys the
 * texts. Only the reply path goes on to the region tree, where the ids just read decide which
 * names are replaced.
 */
#include "app/api/records/KVRAddress.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"
#include "app/api/records/KVRRegionTree.h"

std::shared_ptr<KVRAddress> KVRAddress::addressWithDict(const base::Json& dict) {
    auto address = std::make_shared<KVRAddress>();
    if (!dict.is_object()) {
        return address;
    }
    address->addressID = api::readInteger(dict, "address_id");
    address->realName = api::readText(dict, "real_name");
    address->mobile = api::readText(dict, "mobile");
    address->zipCode = api::readText(dict, "zip_code");
    address->proviceID = api::readInteger(dict, "province");
    address->provinceName = api::readText(dict, "province_name");
    address->cityID = api::readInteger(dict, "city");
    address->cityName = api::readText(dict, "city_name");
    address->districtID = api::readInteger(dict, "district");
    address->districtName = api::readText(dict, "district_name");
    address->detailAddress = api::readText(dict, "address_detail");
    // Must come after the ids and names are read: the ids drive the match, and the names from the
    // reply remain wherever the tree has none.
    address->replaceNamesFromArea(*address->getArea());
    return address;
}

void KVRAddress::encode(base::Coder& coder) const {
    coder.encodeInt64("address_id", addressID);
    api::encodeText(coder, "real_name", realName);
    api::encodeText(coder, "mobile", mobile);
    api::encodeText(coder, "zip_code", zipCode);
    coder.encodeInt64("province", proviceID);
    api::encodeText(coder, "province_name", provinceName);
    coder.encodeInt64("city", cityID);
    api::encodeText(coder, "city_name", cityName);
    coder.encodeInt64("district", districtID);
    api::encodeText(coder, "district_name", districtName);
    api::encodeText(coder, "address_detail", detailAddress);
}

// Overwrites each field that encode writes, so a key changed in one of the two must change in the
// other; archives already written keep the old key.
void KVRAddress::decode(const base::Coder& coder) {
    addressID = coder.decodeInt64("address_id");
    realName = api::decodeText(coder, "real_name");
    mobile = api::decodeText(coder, "mobile");
    zipCode = api::decodeText(coder, "zip_code");
    proviceID = coder.decodeInt64("province");
    provinceName = api::decodeText(coder, "province_name");
    cityID = coder.decodeInt64("city");
    cityName = api::decodeText(coder, "city_name");
    districtID = coder.decodeInt64("district");
    districtName = api::decodeText(coder, "district_name");
    detailAddress = api::decodeText(coder, "address_detail");
}

std::shared_ptr<const KVRArea> KVRAddress::getArea() const {
    return KVRRegionTree::shared();
}

void KVRAddress::replaceNamesFromArea(const KVRArea& area) {
    if (!area.provinces) return;
    for (const auto& province : *area.provinces) {
        // City ids are compared only inside a matching province, and district ids only inside a
        // matching city. With ids 1, 2 and 9, and a tree that has city 2 in province 1 but no
        // district 9 there, the province and city names are replaced and the district name stays.
        if (!province || province->provinceID != proviceID) continue;
        provinceName = province->provinceName;
        // The province name is already replaced at this point. The walk goes on to later
        // provinces, so if an id occurs twice without a district match, the last entry's name
        // wins.
        if (!province->cities) continue;
        for (const auto& city : *province->cities) {
            if (!city || city->cityID != cityID) continue;
            cityName = city->cityName;
            if (!city->districts) continue;
            for (const auto& district : *city->districts) {
                if (district && district->districtID == districtID) {
                    districtName = district->districtName;
                    return;
                }
            }
        }
    }
}
