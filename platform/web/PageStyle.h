#pragma once

namespace web {

// The style sheet every page starts from (what a browser gives elements before the page's own styles): display
// kinds, margins, heading sizes, lists, tables, links.
const char* userAgentStyleSheet();

} // namespace web
