#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The query of one product grid page: the sort code sent as "sort_type" (0 while no sort was chosen). The mall
// keeps its sort code in one too.
class KVRPDHDetailParameter {
public:
    std::int64_t sortType = 0;
    std::int64_t gender = 0;         // not sent
    std::int64_t type = 0;           // not sent
    std::optional<std::string> size; // not sent
};
