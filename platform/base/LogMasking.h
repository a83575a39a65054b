#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/Json.h"

namespace base {

// The one rule for what every log of the app may show: the request and reply log, system lines and the SDK event
// log all write through it. A value is shown only where it is known to be safe: under a key of one allow-list
// written from the app's own records (ids, amounts, counts, states and types, times, the texts a screen shows, the
// reply envelope's code, message and has_more), matched as the key is spelt, and only when it has the shape its key
// promises (an id looks like an id). Every other value is shown by its kind and size ("<text 17>", "<number>",
// "<bool>", "<list 3>", "<object 4>"), its key still shown (cut at kMaxLoggedKeyBytes), so the shape of what went by
// stays readable. No list of names to hide can be complete; a list of what may show can.
// - An address shows as scheme, host, port and path only when libcurl's URL parser (the one the requests use) reads
//   it cleanly, else as "<address N>"; user info, query and fragment never show.
// - A free text under an allowed key (a reply's message, a product's title) shows its plain words; what it holds
//   that has a shape of its own (JSON, key-value pairs, header lines, XML elements, addresses) shows by this same
//   rule, key by key.
// - A phone number under a phone key shows its first three and last four digits.
// Everything logged is cut first, at a fixed size, saying how many bytes were left out; only what is kept is read,
// and every step costs what its text weighs whatever the text's shape.
//
// The parts of the rule, each with its exact terms: the list of keys and their kinds (LoggedKeys), the shape each
// kind promises and how JSON is walked (LoggedValues), the free-text rule (LoggedText), what a word shows
// (LoggedWords: keys, the words of a text, the segments of a path) and what an address shows (LoggedAddress).
class LogMasking {
public:
    // What a person reading a request or a reply needs; a longer body is cut here.
    static constexpr std::size_t kMaxLoggedBytes = 64 * 1024;
    // A key longer than this shows its first bytes (at a character) and "…".
    static constexpr std::size_t kMaxLoggedKeyBytes = 64;

    // An outside text that stands under `key` (a field of a line the app writes, see base::LogLine), shown as
    // masked() shows a text under that key: the text itself (through the free-text rule for text keys, the phone
    // rule for phone keys) only when the key is allowed and the text has its shape, else "<text N>".
    static std::string value(std::string_view key, std::string_view text);
    // The same for a number: shown only under an allowed key, else "<number>".
    static std::string value(std::string_view key, double number);
    // An address from outside: "scheme://host:port/path" when libcurl's URL parser reads it cleanly (a port only
    // when it has one, each path segment as a free text's word shows), else "<address N>" (N bytes).
    static std::string address(std::string_view text);
    // An outside text with no key of its own (an error's message, a line another library wrote): as a free text
    // under an allowed text key shows, cut first at `limit` bytes with a note of what was left out.
    static std::string text(std::string_view text, std::size_t limit = kMaxLoggedBytes);

    // A copy of `value` as logs show it: objects and lists under allowed keys (and the value itself) are walked, an
    // element of a list standing under the list's key; every scalar is shown by its key's rule (above), every other
    // list or object as "<list N>" or "<object N>"; a scalar at the top, under no key, as its kind and size. Keys show
    // as words (LoggedWords: a plain key as it is, cut past kMaxLoggedKeyBytes at a character with "…", any other
    // "<text N>"). `envelope` says the value is a reply envelope, whose own top-level "code", "message", "msg" and
    // "has_more" are its status (and a few keys of its "data" object have a kind of their own there, see
    // LoggedKeys::Place). Anything nested deeper than parseJson accepts reads as its kind and size.
    static Json masked(const Json& value, bool envelope = false);

    // Compact JSON text of the masked value, cut after the first `limit` bytes of the value's own JSON text
    // (writeJson(value)), never inside a character: only what comes before the cut is masked and written, then
    // "… (N bytes left out)", N the size of the value's own JSON text less what was kept (commas, colons and
    // brackets included). A text cut there shows by its key's rule as a text cut short; a value shown as its kind and
    // size, a number and a boolean are written whole or not at all. `leftOut`, when given, receives N (0 when nothing
    // was cut).
    static std::string cappedJson(const Json& value, bool envelope = false, std::size_t limit = kMaxLoggedBytes,
                                  std::size_t* leftOut = nullptr);

    // A phone number as logs show it: "138****5678"; texts of fewer than eight characters are masked whole.
    static std::string maskedMobile(std::string_view number);
    // Where a text of more than `limit` bytes is cut: at most `limit`, never inside a UTF-8 sequence.
    static std::size_t cutPoint(std::string_view text, std::size_t limit);
    // What a cut log says after what it kept: "… (N bytes left out)".
    static std::string leftOutNote(std::size_t bytes);
};

} // namespace base
