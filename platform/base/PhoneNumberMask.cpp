#include "platform/base/PhoneNumberMask.h"

#include <vector>

namespace base {

std::optional<std::string> maskedPhoneNumber(std::string_view number) {
    // Where each character (UTF-8 sequence) starts.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < number.size(); ++i) {
        if ((static_cast<unsigned char>(number[i]) & 0xC0) != 0x80) starts.push_back(i);
    }
    if (starts.size() < 8) return std::nullopt;
    const std::size_t tailStart = starts[starts.size() - 4];
    return std::string(number.substr(0, starts[3])) + std::string(starts.size() - 7, '*') +
           std::string(number.substr(tailStart));
}

} // namespace base
