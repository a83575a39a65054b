#pragma once

#include <string>
#include <string_view>

namespace base {

// `text` as a log may hold it: every address in it, wherever it stands (alone, inside longer text, after a blank or
// a line break, inside a string that holds JSON with its slashes escaped in any way: "\/", "\u002F", "%2F", inside
// the path of another address), keeps its scheme, host and path and loses its user info, its query and its
// fragment, which may carry a password, a token or a payment string. An address is "scheme://…" of any scheme
// (https, weixin, alipays …), scheme-relative "//host…", or "scheme:path…" without slashes (mailto:, sms:); it ends
// at a blank, a control character, a quote, an angle bracket or a backslash that escapes none of its characters.
// A cut query or fragment reads "?…"; the number of a "tel:" or "sms:" address shows only its first three and
// last four digits, as every phone number in a log. `cut` says the text was cut short at its end: an address whose
// host reaches that end may have lost the "@" that would mark its user info, so its host is left out ("…").
// One pass over the text whatever its shape. Text without addresses comes back unchanged, and masking twice
// changes nothing.
std::string loggedAddresses(std::string_view text, bool cut = false);

} // namespace base
