#pragma once

#include <cstddef>

#include "platform/net/HttpClient.h"

// What one web page may cost. A page beyond any of these is not shown: its load fails with a clear error rather
// than tying up the main thread or memory, whoever wrote it.
namespace web::limits {

// The page's source, fetched or given as text: the API replies' cap (HttpClient::getPage enforces it too).
inline constexpr std::size_t kMaxPageBytes = net::HttpClient::kMaxJsonReplyBytes;
// Markup. Nesting costs the layout engine quadratic time and every element about a kilobyte, so both are bounded
// before anything is built: a first scan bounds tags, nesting and attributes (what the HTML parser's own time
// depends on), the parsed tree is then measured exactly.
inline constexpr std::size_t kMaxTags = 10'000;
inline constexpr std::size_t kMaxAttributesPerTag = 256;
inline constexpr std::size_t kMaxScannedNesting = 256;
inline constexpr std::size_t kMaxOpenFormatting = 64;
inline constexpr std::size_t kMaxNodes = 16'000;
inline constexpr std::size_t kMaxNesting = 128;
inline constexpr std::size_t kMaxWords = 60'000;
// Style sheets: inline and linked together, and their rules (every rule is matched against every element).
inline constexpr std::size_t kMaxStyleBytes = 256 * 1024;
inline constexpr std::size_t kMaxStyleRules = 2'000;
// One selector (between commas): the layout engine parses its parts recursively, each time splitting what is left.
inline constexpr std::size_t kMaxSelectorLength = 256;
inline constexpr std::size_t kMaxSelectorNesting = 8;
inline constexpr std::size_t kMaxLinkedStylesheets = 8;
// Pictures: distinct addresses a page loads, and the decoded pixels it may hold (each picture is bounded on its
// own by base::Bitmap's decoding limits).
inline constexpr std::size_t kMaxPictures = 64;
inline constexpr std::size_t kMaxPictureBytes = 96u * 1024 * 1024;
// Inner frames a page loads (a frame's own frames are not loaded), and redirects a load follows.
inline constexpr std::size_t kMaxFrames = 4;
inline constexpr int kMaxRedirects = 8;

} // namespace web::limits
