#pragma once

#include <optional>
#include <string>

// The selections of the mall's filter panel. Not read from the server: the panel makes a new one as its working
// copy and copies the current selection into it field by field. Every field starts missing.
class KVRMallParameter {
public:
    std::optional<std::string> priceMin; // price range
    std::optional<std::string> priceMax;
    std::optional<std::string> sortType;
    std::optional<std::string> activityID;
    std::optional<std::string> brandId;
    std::optional<std::string> gender;
    std::optional<std::string> type;
    std::optional<std::string> size;
    std::optional<std::string> option; // the chosen price option
};
