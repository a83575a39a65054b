/*
 * Holds one constant block of CSS and hands it out as plain text. Nothing is parsed or computed
 * here: the rules take effect only once a caller gives the text to a style engine. Whatever a page
 * leaves unstyled is decided by these rules.
 */
#include "platform/web/PageStyle.h"

namespace web {

// The pointer refers to a string literal, so it stays valid for the whole run and must not be
// freed or written to.
const char* userAgentStyleSheet() {
    // Everything up to the closing delimiter is sheet text, so a C++ comment put inside would
    // become part of the CSS. Heading margins are in em of the heading's own size: under a 16px
    // parent, h1 is 32px with margins of 21.44px. Selectors such as "ul ul" outrank a single "ul"
    // whatever their order, which is how nested lists lose their margins and turn to circles.
    // Cells inherit vertical-align from the row and the row from its group, so "middle" on tbody
    // reaches td.
    return R"CSS(
html { display: block; }
head, script, style, title, meta, link, base, template, noscript, datalist, param, area, map { display: none; }
body { display: block; margin: 8px; }
address, article, aside, blockquote, center, dd, details, dialog, dir, div, dl, dt, fieldset, figcaption, figure,
footer, form, header, hgroup, hr, legend, main, menu, nav, ol, p, pre, section, summary, ul,
h1, h2, h3, h4, h5, h6 { display: block; }
li { display: list-item; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
caption { display: table-caption; text-align: center; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
colgroup { display: table-column-group; }
col { display: table-column; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { font-weight: bold; text-align: center; }
h1 { font-size: 2em; margin-top: 0.67em; margin-bottom: 0.67em; font-weight: bold; }
h2 { font-size: 1.5em; margin-top: 0.83em; margin-bottom: 0.83em; font-weight: bold; }
h3 { font-size: 1.17em; margin-top: 1em; margin-bottom: 1em; font-weight: bold; }
h4 { margin-top: 1.33em; margin-bottom: 1.33em; font-weight: bold; }
h5 { font-size: 0.83em; margin-top: 1.67em; margin-bottom: 1.67em; font-weight: bold; }
h6 { font-size: 0.67em; margin-top: 2.33em; margin-bottom: 2.33em; font-weight: bold; }
p, blockquote, ul, ol, dl, figure, pre, menu, dir { margin-top: 1em; margin-bottom: 1em; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
ul, ol, menu, dir { padding-left: 40px; }
ul, menu, dir { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul, ol ul { list-style-type: circle; }
ul ul, ul ol, ol ol, ol ul { margin-top: 0; margin-bottom: 0; }
dd { margin-left: 40px; }
b, strong { font-weight: bold; }
i, em, cite, var, dfn, address { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
small { font-size: 0.83em; }
big { font-size: 1.17em; }
sub { vertical-align: sub; font-size: 0.83em; }
sup { vertical-align: super; font-size: 0.83em; }
pre { white-space: pre; }
center { text-align: center; }
a { color: #0000ee; text-decoration: underline; cursor: pointer; }
img { display: inline-block; }
hr { border-style: solid; border-width: 1px; border-color: #a0a0a0; margin-top: 0.5em; margin-bottom: 0.5em; }
iframe { display: inline-block; width: 300px; height: 150px; border: 2px solid #a0a0a0; }
input, button, select, textarea { display: inline-block; }
)CSS";
}

} // namespace web
