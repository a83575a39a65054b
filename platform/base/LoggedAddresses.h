#pragma once

#include <string>
#include <string_view>

namespace base {

// `text` as a log may hold it: every address in it, wherever it stands (alone, inside longer text, after a blank or
// a line break, inside a string that holds JSON, even with its slashes escaped as "\/"), keeps its scheme, host and
// path and loses its user info, its query and its fragment, which may carry a password, a token or a payment
// string. An address is "scheme://…" of any scheme (https, weixin, alipays …) or scheme-relative "//host…"; it ends
// at a blank, a control character, a quote, an angle bracket or a backslash that escapes anything but "/". A cut
// query or fragment reads "?…". Text without addresses comes back unchanged, and masking twice changes nothing.
std::string loggedAddresses(std::string_view text);

} // namespace base
