#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Coder.h"
#include "platform/base/Json.h"
#include "app/api/records/KVRArea.h"

// One delivery address of the user's address book. Read from a reply, its province, city and district names are
// replaced by the region tree's names for its ids, as far as the ids match; restored from an archive it keeps the
// names it was archived with.
class KVRAddress : public base::Codable {
public:
    static std::shared_ptr<KVRAddress> addressWithDict(const base::Json& dict);

    // The shared region tree of the app (parsed once per process).
    std::shared_ptr<const KVRArea> getArea() const;
    // Replaces the names by those of `area` for the ids it holds: the province name for a province with
    // this province id, within it the city name for a matching city, within that the district name for a
    // matching district, which ends the walk. Names without a match keep their text.
    void replaceNamesFromArea(const KVRArea& area);

    void encode(base::Coder& coder) const override;
    void decode(const base::Coder& coder) override;

    std::int64_t addressID = 0;
    std::optional<std::string> realName; // recipient
    std::optional<std::string> mobile;
    std::optional<std::string> zipCode;
    std::int64_t proviceID = 0; // province id of the region tree
    std::optional<std::string> provinceName;
    std::int64_t cityID = 0;
    std::optional<std::string> cityName;
    std::int64_t districtID = 0;
    std::optional<std::string> districtName;
    std::optional<std::string> detailAddress; // street and house
};
