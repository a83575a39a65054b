/*
 * Both checks refuse missing or empty input before any matching is done.
 */
#include "app/kit/TTValidator.h"

#include "platform/base/PhoneNumberFinder.h"
#include "platform/base/Regex.h"
#include "platform/base/Utf16Text.h"

bool TTValidator::isValidEmailAddress(const std::optional<std::string>& text) {
    if (!text || text->empty()) return false;
    static const auto pattern = base::Regex::compile("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,6}");
    return pattern && pattern->matches(*text);
}

bool TTValidator::isValidMobileNumber(const std::optional<std::string>& text) {
    if (!text) return false;
    std::string trimmed = base::trimWhitespaceAndNewlines(*text);
    return !trimmed.empty() && base::PhoneNumberFinder::isMobileNumber(trimmed);
}
