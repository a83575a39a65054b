#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace base {

// A phone number as every log shows it: its first three and last four characters, the others as "*"
// ("138****5678"); counted in characters, so a number written with full-width digits is cut between them. Nothing
// for a text of fewer than eight characters, which would show most of itself: the caller masks it whole, its own way.
std::optional<std::string> maskedPhoneNumber(std::string_view number);

} // namespace base
