#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Utf16Text.h"

namespace base {

// A link found in free text: where it stands (UTF-16 units, as text views count), as written, and the URL it opens.
struct DetectedLink {
    Utf16Range range;
    std::string text;
    std::string url; // with its scheme: "www.kelvora.com" opens "http://www.kelvora.com"

    friend bool operator==(const DetectedLink&, const DetectedLink&) = default;
};

// The phone's link detector for free text: addresses with a scheme ("https://…", "ftp://…", "tel:…",
// "mailto:…") and bare web addresses ("www.kelvora.com/a", "kelvora.cn"), which open as http. A link is made of the
// characters a URL may hold, so it ends at a blank or at Chinese text; punctuation that ends a sentence, and a
// closing bracket without its opening one, are left out. In text order; nothing overlaps.
std::vector<DetectedLink> detectLinks(std::string_view text);

// The scheme of a URL, lower-cased ("HTTPS://a" gives "https"); nothing when it has none.
std::optional<std::string> urlScheme(std::string_view url);

} // namespace base
