#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Json.h"

// An amount of money in whole fen (hundredths of a yuan). Prices arrive as decimal texts or JSON numbers; holding
// them as integers keeps sums, discounts and clamps exact, and the texts built from them never show a price wrong.
class KVRMoney {
public:
    constexpr KVRMoney() = default;
    static constexpr KVRMoney fromFen(std::int64_t fen) { return KVRMoney(fen); }

    // A decimal text, exactly: an optional sign, digits with an optional fraction and exponent, blanks around.
    // Fractions of a fen round half away from zero ("0.005" is 1 fen, "0.0049" none). Anything else, or an amount
    // beyond the 64-bit range of fen, is no amount.
    static std::optional<KVRMoney> fromText(std::string_view text);
    // A JSON number to the nearest fen (read from its shortest decimal text, as above) or a text as fromText.
    // Null, flags, lists, objects and numbers out of range are no amount.
    static std::optional<KVRMoney> fromJson(const base::Json& value);
    // The same, with a missing value or no amount read as 0 (how screens show an amount they lack).
    static KVRMoney fromJsonOrZero(const base::Json* value);

    std::int64_t fen() const { return fen_; }

    // The "%0.1f" shape kept exact: one decimal when the amount has no single fen ("99.90" shows "99.9", 100 shows
    // "100.0"), two when it has ("99.95").
    std::string oneDecimalText() const;
    // The "%0.2f" shape: always two decimals ("99.90"); what the server is sent.
    std::string twoDecimalText() const;

    // Sums and differences saturate at the ends of the 64-bit range instead of wrapping.
    friend KVRMoney operator+(KVRMoney a, KVRMoney b);
    friend KVRMoney operator-(KVRMoney a, KVRMoney b);
    KVRMoney& operator+=(KVRMoney other) { return *this = *this + other; }
    KVRMoney& operator-=(KVRMoney other) { return *this = *this - other; }
    // The amount times a whole count (a line's quantity), saturating.
    KVRMoney times(std::int64_t count) const;
    // The larger of this and `floor` ("at least the delivery fee").
    KVRMoney atLeast(KVRMoney floor) const { return fen_ < floor.fen_ ? floor : *this; }
    // Never below zero.
    KVRMoney clampedAtZero() const { return atLeast(KVRMoney()); }

    friend bool operator==(KVRMoney, KVRMoney) = default;
    friend auto operator<=>(KVRMoney, KVRMoney) = default;

private:
    constexpr explicit KVRMoney(std::int64_t fen) : fen_(fen) {}
    std::string text(bool alwaysTwoDecimals) const;

    std::int64_t fen_ = 0;
};
