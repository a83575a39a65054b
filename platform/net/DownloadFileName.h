#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace net {

// The name a downloaded file is saved under: the Content-Disposition file name when the header gives one, else the
// last component of the URL's path, made safe by sanitizedFileName.
std::string downloadFileName(std::string_view contentDisposition, std::string_view url);

// The file name a Content-Disposition header value suggests: `filename*` (RFC 5987, UTF-8 percent-encoded) wins
// over `filename` (quoted or bare). Nothing when neither is present. Not yet sanitised.
std::optional<std::string> contentDispositionFileName(std::string_view headerValue);

// A name that stays inside the folder it is saved to: only the part after the last "/" or "\", without control
// characters, surrounding blanks or leading dots, at most 255 bytes; "download" when nothing is left.
std::string sanitizedFileName(std::string_view name);

} // namespace net
