/*
 * Parses, prints and calculates amounts held as a signed 64-bit count of fen. fromText() works on
 * the decimal digits themselves and never passes through floating point; fromJson() sends texts
 * and floating-point numbers through it and multiplies whole numbers by 100 directly. Overflow is
 * treated in two ways: parsing yields no amount, while sums, differences and products stop at the
 * nearest end of the range.
 */
#include "app/kit/KVRMoney.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
// Exponents beyond this make any non-zero amount overflow or round to nothing; they are not expanded.
constexpr long kExponentLimit = 4000;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

} // namespace

// Gathers the significant digits and the position of the point, then reads off as many digits as
// make whole fen. "12.345" gives digits "12345" with the point after 2, so 4 digits form 1234 and
// the next one, 5, rounds it to 1235 fen.
std::optional<KVRMoney> KVRMoney::fromText(std::string_view text) {
    text = trimmed(text);
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';

    // The significant digits, and where the decimal point falls among them.
    std::string digits;
    long pointAfter = 0;
    // Needed besides `digits`, because leading zeros are not kept: "0" leaves `digits` empty and
    // is still an amount.
    bool anyDigit = false;
    while (at < text.size() && isDigit(text[at])) {
        anyDigit = true;
        if (!digits.empty() || text[at] != '0') digits += text[at];
        ++at;
    }
    pointAfter = static_cast<long>(digits.size());
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && isDigit(text[at])) {
            anyDigit = true;
            // In "0.05" the zero after the point takes pointAfter to -1 and the 5 is kept, so
            // fenDigits becomes 1 and the result is 5 fen.
            if (digits.empty() && text[at] == '0') {
                --pointAfter; // a leading zero of the fraction moves the point left of the digits kept
            } else {
                digits += text[at];
            }
            ++at;
        }
    }
    // Refuses "", "-" and "."; ".5" and "5." pass, as one digit on either side is enough.
    if (!anyDigit) return std::nullopt;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        bool negativeExponent = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) negativeExponent = text[at++] == '-';
        if (at >= text.size() || !isDigit(text[at])) return std::nullopt;
        long exponent = 0;
        while (at < text.size() && isDigit(text[at])) {
            // Further digits are consumed but no longer added, so a very long exponent cannot
            // overflow `exponent`.
            if (exponent < kExponentLimit) exponent = exponent * 10 + (text[at] - '0');
            ++at;
        }
        // "1.5e2" has digits "15" and the point after 1 + 2 = 3, which makes 15000 fen.
        pointAfter += negativeExponent ? -exponent : exponent;
    }
    // Comes before the zero shortcut, so that "0abc" is refused rather than read as 0.
    if (at != text.size()) return std::nullopt;
    if (digits.empty()) return KVRMoney();

    // Whole fen are the digits before the point moved two places right; the next digit decides the rounding.
    const long fenDigits = pointAfter + 2;
    // The first kept digit is not zero, so 20 digits mean at least 10^19, beyond the signed 64-bit
    // range.
    if (fenDigits > 19) return std::nullopt;
    std::uint64_t magnitude = 0;
    for (long i = 0; i < fenDigits; ++i) {
        // Places past the digits kept count as zeros: "3" is read as 300 fen.
        const int digit = i < static_cast<long>(digits.size()) ? digits[static_cast<std::size_t>(i)] - '0' : 0;
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - static_cast<std::uint64_t>(digit)) / 10) {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(digit);
    }
    const long roundingIndex = std::max(fenDigits, 0L);
    // A negative fenDigits means less than a tenth of a fen, which never rounds up. The sign is
    // applied later, so halves move away from zero for negative amounts too.
    if (fenDigits >= 0 && roundingIndex < static_cast<long>(digits.size()) &&
        digits[static_cast<std::size_t>(roundingIndex)] >= '5') {
        ++magnitude;
    }
    const std::uint64_t limit = negative ? static_cast<std::uint64_t>(kMax) + 1 : static_cast<std::uint64_t>(kMax);
    if (magnitude > limit) return std::nullopt;
    if (!negative) return KVRMoney(static_cast<std::int64_t>(magnitude));
    // The lowest value has no positive counterpart in 64 bits, so it is returned directly instead
    // of being negated.
    return KVRMoney(magnitude == limit ? kMin : -static_cast<std::int64_t>(magnitude));
}

std::optional<KVRMoney> KVRMoney::fromJson(const base::Json& value) {
    if (value.is_string()) return fromText(value.get_ref<const std::string&>());
    if (value.is_number_integer()) {
        // Whole yuan: checked multiplication, so a huge number is no amount rather than a wrapped one.
        std::int64_t fen = 0;
        // Unsigned numbers also count as integers in this JSON library; they are handled apart
        // because a large one would not fit the signed read below.
        if (value.is_number_unsigned()) {
            const auto yuan = value.get<std::uint64_t>();
            if (yuan > static_cast<std::uint64_t>(kMax / 100)) return std::nullopt;
            return KVRMoney(static_cast<std::int64_t>(yuan) * 100);
        }
        if (__builtin_mul_overflow(value.get<std::int64_t>(), std::int64_t{100}, &fen)) return std::nullopt;
        return KVRMoney(fen);
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (!std::isfinite(number)) return std::nullopt;
        // The shortest text that reads back as this number is the decimal the sender wrote.
        char text[64];
        // Going through text avoids binary error: 0.29 * 100 falls just below 29 as a double,
        // while "0.29" gives exactly 29 fen. Exponent forms such as "1e+20" are understood by
        // fromText() as well.
        const auto result = std::to_chars(text, text + sizeof text, number);
        if (result.ec != std::errc()) return std::nullopt;
        return fromText(std::string_view(text, static_cast<std::size_t>(result.ptr - text)));
    }
    return std::nullopt;
}

KVRMoney KVRMoney::fromJsonOrZero(const base::Json* value) {
    if (value == nullptr) return KVRMoney();
    return fromJson(*value).value_or(KVRMoney());
}

std::string KVRMoney::text(bool alwaysTwoDecimals) const {
    const bool negative = fen_ < 0;
    // Adding 1 before negating keeps the lowest value from overflowing.
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-(fen_ + 1)) + 1 : static_cast<std::uint64_t>(fen_);
    const std::uint64_t yuan = magnitude / 100;
    const auto cents = static_cast<unsigned>(magnitude % 100);
    // The sign is written separately because the yuan part can be 0: -5 fen reads "-0.05".
    std::string out = negative ? "-" : "";
    out += std::to_string(yuan);
    out += '.';
    out += static_cast<char>('0' + cents / 10);
    if (alwaysTwoDecimals || cents % 10 != 0) out += static_cast<char>('0' + cents % 10);
    return out;
}

std::string KVRMoney::oneDecimalText() const { return text(false); }

std::string KVRMoney::twoDecimalText() const { return text(true); }

KVRMoney operator+(KVRMoney a, KVRMoney b) {
    std::int64_t sum = 0;
    // A sum overflows only when both amounts have the same sign, so the sign of `b` tells which
    // end was passed.
    if (__builtin_add_overflow(a.fen_, b.fen_, &sum)) return KVRMoney(b.fen_ > 0 ? kMax : kMin);
    return KVRMoney(sum);
}

KVRMoney operator-(KVRMoney a, KVRMoney b) {
    std::int64_t difference = 0;
    // Here the ends swap: taking away a negative amount can only overflow upwards.
    if (__builtin_sub_overflow(a.fen_, b.fen_, &difference)) return KVRMoney(b.fen_ < 0 ? kMax : kMin);
    return KVRMoney(difference);
}

KVRMoney KVRMoney::times(std::int64_t count) const {
    std::int64_t product = 0;
    // Unlike signs overflow downwards, like signs upwards; a zero factor never gets here.
    if (__builtin_mul_overflow(fen_, count, &product)) return KVRMoney((fen_ < 0) != (count < 0) ? kMin : kMax);
    return KVRMoney(product);
}
