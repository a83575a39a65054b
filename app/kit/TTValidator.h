#pragma once

#include <optional>
#include <string>

// Input checks of the forms.
struct TTValidator {
    // The whole text is one e-mail address; nothing or an empty text is not.
    static bool isValidEmailAddress(const std::optional<std::string>& text);
    // The whole text, blanks at its ends aside, is one mobile number; a text that merely contains one is not.
    static bool isValidMobileNumber(const std::optional<std::string>& text);
};
