#include "platform/base/PhoneNumberMask.h"

namespace base {

namespace {

bool startsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

} // namespace

std::optional<std::string> maskedPhoneNumber(std::string_view number) {
    // Characters are counted, then walked again to find where the fourth and the fourth-to-last begin: no memory
    // beyond the answer, whatever the text's length.
    std::size_t characters = 0;
    for (const char c : number) characters += startsCharacter(c) ? 1 : 0;
    if (characters < 8) return std::nullopt;
    std::size_t headEnd = number.size();
    std::size_t tailStart = number.size();
    std::size_t seen = 0;
    for (std::size_t i = 0; i < number.size(); ++i) {
        if (!startsCharacter(number[i])) continue;
        if (seen == 3) headEnd = i;
        if (seen == characters - 4) tailStart = i;
        ++seen;
    }
    return std::string(number.substr(0, headEnd)) + std::string(characters - 7, '*') +
           std::string(number.substr(tailStart));
}

} // namespace base
