#pragma once

#include <string>
#include <string_view>

#include "platform/base/LoggedWords.h"

namespace base {

// An address from outside as a log shows it (LogMasking::address): "scheme://host:port/path" when libcurl's URL
// parser, the one the requests use, reads it cleanly, else "<address N>" (N bytes). User info, query and fragment
// never show.
//
// Cleanly means all of:
// - curl_url_set(CURLUPART_URL, text, CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS) succeeds;
// - the text holds no blank, control character or backslash;
// - it begins with the scheme curl read (in any case) followed by exactly "://";
// - the host curl read is exactly what the text holds from there, past a user info's last "@", to the next ":",
//   "/", "?", "#" or its end (a bracketed IPv6 host to its "]"); a port curl read is exactly the digits the text
//   holds after that ":", and a ":" is followed by digits;
// - the path curl read is the text's own, from the end of the host or port to "?", "#" or the end ("/" when the text
//   has none);
// - no "@" follows the host and port (a user info that another reading would end later);
// - for a text cut short at its end, its host and port are followed by something ("/", "?", "#"), so what was cut is
//   no part of them.
// curl reads much else (one or three slashes, backslashes as slashes, hosts it rewrites, empty ports): none of it is
// clean. Shown, the scheme, each label of the host and each segment of the path are words (LoggedWords): a plain
// one as it is, anything else "<text N>", long runs of digits masked; a cut text's last segment is left out as
// "<text N>". So an address nested in another's path ("https://a.example/r/tel://13812345678") is read by the same
// word rule and never shows the number whole.
class LoggedAddress {
public:
    static void append(LoggedWords::Writer& out, std::string_view text, bool cut = false);
    static std::string shown(std::string_view text, bool cut = false);
    // Whether `word` is an address's scheme: an ASCII letter, then ASCII letters, digits, "+", "-" and ".".
    static bool isScheme(std::string_view word);
};

} // namespace base
