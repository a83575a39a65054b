#pragma once

// JSON values are nlohmann::json throughout; headers include only the forward declaration to keep builds fast.
#include <nlohmann/json_fwd.hpp>

namespace base {
using Json = nlohmann::json;
} // namespace base
