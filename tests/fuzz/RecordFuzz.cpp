// Builds every model record from arbitrary JSON (the whole value and each of its elements or member values) and
// sends the archived ones through a keyed archive and back. Nothing may crash or throw.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "tests/api/AllRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto value = base::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!value) {
        return 0;
    }
    records_testing::buildEveryRecord(*value);
    if (value->is_array() || value->is_object()) {
        for (const auto& element : *value) {
            records_testing::buildEveryRecord(element);
        }
    }
    return 0;
}
