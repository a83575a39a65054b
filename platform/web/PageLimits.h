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
// Layout. Every table lays its cells out several times over to find its columns' widths, so each table around
// content multiplies what laying that content out costs (about threefold): tables nested a few deep already cost
// seconds. Floats cost about the cube of their number in one block. Both are bounded on the parsed page, before its
// first layout: the nesting of tables (whether made by table tags or by styles), and the work a layout will take in
// units of one element laid out once.
inline constexpr std::size_t kMaxTableNesting = 8;
inline constexpr std::size_t kMaxLayoutWork = 500'000;
// Table grids (rows by columns) are built with the page, so they are bounded on the markup. A cell spans at most
// the columns and rows HTML lets it; elsewhere a span means nothing.
inline constexpr std::size_t kMaxTableCells = 100'000;
inline constexpr std::size_t kMaxColumnSpan = 1'000;
inline constexpr std::size_t kMaxRowSpan = 65'534;
// Style selectors, matched against the page with its building: compounds tested against elements, and tries of
// ancestors and siblings, which a selector with several descendant or sibling steps multiplies on a deep or wide
// page (PageSelectors).
inline constexpr std::size_t kMaxSelectorTests = 64'000'000;
inline constexpr std::size_t kMaxSelectorSteps = 8'000'000;
// Pictures: distinct addresses a page loads, and the decoded pixels it may hold (each picture is bounded on its
// own by base::Bitmap's decoding limits).
inline constexpr std::size_t kMaxPictures = 64;
inline constexpr std::size_t kMaxPictureBytes = 96u * 1024 * 1024;
// Inner frames a page loads (a frame's own frames are not loaded), and redirects a load follows.
inline constexpr std::size_t kMaxFrames = 4;
inline constexpr int kMaxRedirects = 8;

} // namespace web::limits
