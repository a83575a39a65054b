#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Json.h"
#include "platform/base/LoggedKeys.h"
#include "platform/base/LoggedWords.h"

namespace base {

// A value under a key as the log rule (LogMasking) shows it: the shape each kind of key promises, and JSON walked
// key by key. `kind` is the kind of the value's key, nothing for a key not on the list (LoggedKeys), whose values
// show only their kind and size: "<text N>" (N bytes), "<number>", "<bool>", "<list N>", "<object N>"; null stays
// null, and an empty text under an allowed key (but a Records key) stays empty.
//
// Under an allowed key a value shows when it has its kind's shape, else as its kind and size:
// - Id: a JSON integer; a text of 1-64 ASCII letters, digits and "_" "-" "." "," (a list of ids).
// - Amount: a JSON number; a decimal text: an optional "-", 1-15 digits, optionally "." and 1-6 digits.
// - Count: a JSON integer; a text of an optional "-" and 1-18 digits.
// - State: a JSON number or boolean; a text of at most 32 bytes of letters of any script (as a plain word's),
//   ASCII digits and "_" "-" ".".
// - Time: a JSON number; a text of at most 32 bytes holding a digit, made of ASCII digits, blanks, "-" ":" "/" "."
//   "+" "T" "Z" and 年 月 日 时 分 秒.
// - Text: a text by the free-text rule (LoggedText); a number whose text holds no run of 8 digits; a boolean.
// - Phone: a text of 8-24 bytes made of an optional "+" and digits, with single blanks or "-" between them, or a
//   JSON integer of 8 digits or more: its first three and last four characters, the others "*"
//   (LogMasking::maskedMobile).
// - Address: a text as LoggedAddress shows it.
// - Records: never a scalar of its own.
// A boolean shows under every allowed key but Records, Address and Phone. A list or an object under any allowed key
// is walked: an object's members each under their own key, a list's elements under the list's key (lists in lists
// too); under a key that is not allowed it is "<list N>" or "<object N>". Nesting is followed to kMaxJsonDepth,
// counted across the texts that are read again as JSON; deeper, a value shows its kind and size.
class LoggedValues {
public:
    using Kind = LoggedKeys::Kind;

    // How deep the rule is in what it reads: texts read again (JSON in a text, a pair's value read as a text …)
    // and nesting of JSON. A text is read again at most kMaxRereads times; beyond, it shows as "<text N>".
    struct Reading {
        std::size_t rereads = 0;
        std::size_t depth = 0;
    };
    static constexpr std::size_t kMaxRereads = 4;

    // Appends a text that stands under a key of `kind` (`cut`: the text was cut short at its end, and its last word
    // or address may be a piece of a longer one).
    static void appendText(LoggedWords::Writer& out, std::optional<Kind> kind, std::string_view text, bool cut,
                           Reading reading);
    // The same, as a text of its own.
    static std::string shownText(std::optional<Kind> kind, std::string_view text, Reading reading);
    // A scalar (text, number, boolean, null) under a key of `kind`.
    static Json shownScalar(std::optional<Kind> kind, const Json& scalar, Reading reading);
    // A copy of `value` as logs show it, standing under a key of `kind`; `members` is the place of its own members
    // when it is an object (LoggedKeys::Place: EnvelopeTop for a reply envelope).
    static Json masked(const Json& value, std::optional<Kind> kind, LoggedKeys::Place members, Reading reading);
    // "<text N>", "<number>", "<bool>", "<list N>", "<object N>", or null.
    static Json kindAndSize(const Json& value);
    // Whether a text has the shape its kind promises (Id, Amount, Count, State, Time; Phone: a number to mask).
    static bool hasShape(Kind kind, std::string_view text);
};

} // namespace base
