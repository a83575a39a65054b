/*
 * Tests the steps that come before layout: refusing markup beyond the limits, rewriting cell
 * spans, collecting style sheet links and inline scripts, and replacing bytes that are not UTF-8.
 * It also tests how references resolve against a page's address and which page may load which
 * resource. Most tests are tables of inputs with the expected outcome. Page text goes through
 * cleanText and then read, whose result holds a problem if the page is refused, and otherwise the
 * edits, links, rule counts and scripts. The edits are then applied by withEdits to the very text
 * that was read.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/base/Bundle.h"
#include "platform/web/PageLimits.h"
#include "platform/web/PageMarkup.h"
#include "platform/web/PageURL.h"

namespace {

// Reserves the whole length first, because some cases repeat a part more than kMaxTags or
// kMaxWords times.
std::string repeat(const std::string& part, std::size_t times) {
    std::string out;
    out.reserve(part.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += part;
    return out;
}

// Makes every copy different: "a" and "=1 " three times give a0=1 a1=1 a2=1. This matters because
// an HTML parser drops a repeated attribute name and keeps at most three identical formatting
// elements to open again, so equal copies would not pile up.
std::string numbered(const std::string& before, const std::string& after, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += before + std::to_string(i) + after;
    return out;
}

// One page and the outcome expected for it. The name identifies the case in a failure message,
// since the generated text can be very long.
struct MarkupCase {
    const char* name;
    std::string html;
    // A part of the reason the page is refused; empty when the page is fine.
    const char* refusal;
};

// No PageDocument is built here: the limits act on the text and its parsed tree. Each refusal is
// checked by its reason, so a page turned away by a different limit than the intended one fails
// the test.
TEST(PageMarkupTest, RefusesPagesBeyondTheLimitsBeforeTheyAreBuiltAndKeepsOrdinaryOnes) {
    // In the re-opened formatting case, 30 b elements left open are opened again in each of 1000
    // divs, about 30,000 elements from little text. For grids, a row of 400 cells and 300 short
    // rows make 301 x 400 = 120,400 cells, and 101 rows spanning 1000 make 101,000; both are
    // refused, while 60 x 60 = 3600 passes. Many of the accepted cases leave tags open because
    // HTML closes them itself: a new li, p, td or a ends the one before, so depth does not grow.
    const std::vector<MarkupCase> cases = {
        {"deep divs, caught by the scan", repeat("<div>", 300) + "x", "nests too deeply"},
        {"deep divs within the scan's bound, caught in the tree", repeat("<div>", 200) + "x", "nests too deeply"},
        {"self-closing syntax does not close a div", repeat("<div/>", 300), "nests too deeply"},
        {"a tag flood", repeat("<br>", web::limits::kMaxTags + 1), "too many tags"},
        {"an attribute flood", "<p " + numbered("a", "=1 ", 300) + ">x</p>", "too many attributes"},
        {"formatting left open", numbered("<b id=", ">", 70) + "x", "formatting tags open"},
        {"re-opened formatting multiplies elements",
         "<div>" + numbered("<b id=", ">", 30) + "</div>" + repeat("<div>x</div>", 1000), "too many elements"},
        {"style rules", "<style>" + repeat("a{}", web::limits::kMaxStyleRules + 1) + "</style>", "too many rules"},
        {"style bytes", "<style>" + std::string(web::limits::kMaxStyleBytes + 1, ' ') + "</style>", "too large"},
        {"a selector of many parts", "<style>" + repeat("w ", 200) + "a{}</style>", "too long a selector"},
        {"a long selector behind a quote", "<style>a{content:'}" + repeat("w ", 200) + "a{}</style>", "too long a selector"},
        {"selectors nested in brackets", "<style>" + repeat(":not(", 9) + "a" + repeat(")", 9) + "{}</style>",
         "nest selectors too deeply"},
        {"long lists of short selectors", "<style>" + repeat("h1, ", 300) + "p { margin: 0 }</style>", ""},
        {"a wall of words", repeat("w ", web::limits::kMaxWords + 1), "too much text"},
        {"larger than a reply may be", std::string(web::limits::kMaxPageBytes + 1, 'x'), "larger than"},
        // Ordinary markup, much of it relying on implied ends.
        {"a product page", "<html><head><title>t</title><style>p{color:red}</style></head><body>" +
                               repeat("<div class=row><p>文字 text <b>bold</b> <a href=x>link</a></p></div>", 200) +
                               "</body></html>",
         ""},
        {"list items left open", "<ul>" + repeat("<li>item <p>para", 500) + "</ul>", ""},
        {"paragraphs left open", repeat("<p>para <span>x</span>", 1000), ""},
        {"table cells left open", "<table>" + repeat("<tr><td>x<td>y", 500) + "</table>", ""},
        {"identical formatting left open", repeat("<p><font>text", 300), ""},
        {"links left open", repeat("<a href=x>link", 300), ""},
        {"SVG's self-closing shapes", "<svg>" + repeat("<path d='M0 0'/>", 2000) + "</svg>", ""},
        {"a script never closed swallows the rest", "<script>" + repeat("<div>", 5000), ""},
        {"quoted greater-than signs", "<p title='a>b' data-x=\"<div><div>\">x</p>", ""},
        // Table grids are rows by the widest row, and are built with the page.
        {"a wide row over many rows", "<table><tr>" + repeat("<td>x", 400) + repeat("<tr><td>y", 300) + "</table>",
         "too many cells"},
        {"spans widen the rows", "<table>" + repeat("<tr><td colspan=1000>x", 101) + "</table>", "too many cells"},
        {"a cell spanning ten million columns spans a thousand", "<table><tr><td colspan=10000000>x</table>", ""},
        {"a grid within the bound", "<table>" + repeat("<tr>" + repeat("<td>x", 60), 60) + "</table>", ""},
        {"rows that styles make into a table",
         "<style>.t{display:table}</style><div class=t><div>" + repeat("<span>x</span>", 400) + "</div>" +
             repeat("<div><span>y</span></div>", 300) + "</div>",
         "too many cells"},
        {"the same rows in a style attribute that makes a table",
         "<div style='display: /* */ TABLE-row'><div>" + repeat("<span>x</span>", 400) + "</div>" +
             repeat("<div><span>y</span></div>", 300) + "</div>",
         "too many cells"},
        // Selectors are matched from their right end, trying ancestors and earlier siblings in turn.
        {"a selector whose left end is nowhere, on a deep page",
         "<style>p div div div div span { color: red }</style>" + repeat("<div>", 100) + "<span>x</span>",
         "would take too long to match"},
        {"the same selector inside a media block",
         "<style>@media screen { p div div div div span { color: red } }</style>" + repeat("<div>", 100) + "<span>x</span>",
         "would take too long to match"},
        {"earlier siblings tried again for every sibling", "<style>h1 ~ p { color: red }</style>" + repeat("<p>x</p>", 5000),
         "would take too long to match"},
        {"a selector that finds its way at once", "<style>div div div div span { color: red }</style>" +
                                                      repeat("<div>", 100) + repeat("<span>x</span>", 1000),
         ""},
        {"an ordinary sheet", "<style>.nav ul li a, div p > span, li:first-child ~ li, h1 + p { color: red }</style>" +
                                  repeat("<div class=nav><ul>" + repeat("<li><a href=x>a</a>", 20) + "</ul></div>", 20),
         ""},
        {"the same rows without table styles", "<style>.t{display:block} table{border:0}</style><div class=t><div>" +
                                                    repeat("<span>x</span>", 400) + "</div>" +
                                                    repeat("<div><span>y</span></div>", 300) + "</div>",
         ""},
    };
    for (const auto& c : cases) {
        // The text is cleaned first, so read sees valid UTF-8 without NULs.
        const auto markup = web::PageMarkup::read(web::PageMarkup::cleanText(c.html));
        if (*c.refusal == '\0') {
            EXPECT_FALSE(markup.problem) << c.name << ": " << markup.problem.value_or("");
        } else {
            // An assertion and not an expectation, because the next line reads through the
            // optional. It ends the whole test, so later cases do not run after such a failure.
            ASSERT_TRUE(markup.problem) << c.name;
            EXPECT_NE(markup.problem->find(c.refusal), std::string::npos) << c.name << ": " << *markup.problem;
        }
    }
}

TEST(PageMarkupTest, SpansAreReadAsHtmlReadsThemBeforeTheLayoutEngineSeesThem) {
    // A value that has to change is replaced together with its quotes and written in double
    // quotes. One that is already acceptable keeps its exact text, such as 1000 without quotes or
    // ' +3', which HTML reads as 3. Column spans stop at 1000 and row spans at 65534, so 1001
    // becomes 1000 and 99999 becomes 65534. A bare colspan without a value has nothing to replace
    // and stays.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<table><tr><td colspan=10000000>x</table>", "<table><tr><td colspan=\"1000\">x</table>"},
        {"<table><tr><th colspan=' 1001'>x</table>", "<table><tr><th colspan=\"1000\">x</table>"},
        {"<table><tr><td colspan='3' rowspan=\"99999\">x</table>",
         "<table><tr><td colspan='3' rowspan=\"65534\">x</table>"},
        {"<table><tr><td colspan=1000 rowspan=2>x</table>", "<table><tr><td colspan=1000 rowspan=2>x</table>"},
        {"<table><tr><td colspan=' +3'>x</table>", "<table><tr><td colspan=' +3'>x</table>"},
        // A span that is no whole number from 1 up is 1 (the layout engine reads outside its grid otherwise); a row
        // span of 0, to the end of the rows, is one the engine cannot lay out.
        {"<table><tr><td colspan=0 rowspan=0>x</table>", "<table><tr><td colspan=\"1\" rowspan=\"1\">x</table>"},
        {"<table><tr><td colspan=-1 rowspan=abc>x</table>", "<table><tr><td colspan=\"1\" rowspan=\"1\">x</table>"},
        {"<table><tr><td colspan=\"\">x</table>", "<table><tr><td colspan=\"1\">x</table>"},
        // Outside cells a span means nothing, whatever styles make of the element.
        {"<div style='display:table-cell' colspan=10000000>x</div>",
         "<div style='display:table-cell' colspan=\"1\">x</div>"},
        {"<span rowspan=2 colspan=1>x</span>", "<span rowspan=\"1\" colspan=1>x</span>"},
        // A formatting element the parser opens again keeps one text: one edit.
        {"<b colspan=7>a<p>b</b>c", "<b colspan=\"1\">a<p>b</b>c"},
        {"<p colspan>x</p>", "<p colspan>x</p>"},
    };
    for (const auto& [html, expected] : cases) {
        // The edits are places in the string given to read, so withEdits must get that same
        // string. Text changed in between would be cut at the wrong places.
        const auto markup = web::PageMarkup::read(html);
        ASSERT_FALSE(markup.problem) << html;
        EXPECT_EQ(web::PageMarkup::withEdits(html, markup.edits), expected) << html;
    }
    // The text has only three characters, so 5 lies past its end. The result is then empty, not a
    // partly edited text.
    EXPECT_FALSE(web::PageMarkup::withEdits("<p>", {{2, 5, "x"}})) << "an edit beyond the text";
}

TEST(PageMarkupTest, FindsLinkedStyleSheetsAndCountsStyleRules) {
    const auto markup = web::PageMarkup::read(
        "<link rel=\"Stylesheet\" href=\"a.css\"><link rel=icon href=i.png><link rel='alternate stylesheet' "
        "href=b.css><style>/* {{ */ p { color: red } a{}</style>");
    ASSERT_FALSE(markup.problem);
    // The rel attribute is a list of words compared without regard to case, so both "Stylesheet"
    // and "alternate stylesheet" count and "icon" does not. The addresses are kept as written, not
    // yet resolved against the page.
    EXPECT_EQ(markup.stylesheetLinks, (std::vector<std::string>{"a.css", "b.css"}));
    // The braces inside the CSS comment start no rule, while a rule with an empty body does count,
    // so p and a make 2.
    EXPECT_EQ(markup.style.rules, 2u);
}

// Only the inline scripts a browser runs as classic scripts count as the page's own, in the page's order.
TEST(PageMarkupTest, KeepsTheInlineScriptsABrowserRuns) {
    // The type is trimmed and compared without regard to case, and a missing or empty one means a
    // classic script. A type with parameters does not count, nor do modules, data blocks and
    // scripts with src or nomodule. Scripts inside template, noscript, SVG or a comment are left
    // out too, and the escaped tags in the paragraph are only text.
    const auto markup = web::PageMarkup::read(
        "<head><script>var a = 1;</script><script type=' Text/JavaScript '>var b = 2;</script>"
        "<script type=module>var module = 1;</script><script type=application/json>{}</script>"
        "<script type='text/javascript; charset=utf-8'>var parameters = 1;</script>"
        "<script src=lib.js>var external = 1;</script><script nomodule>var old = 1;</script></head>"
        "<body><template><script>var template = 1;</script></template>"
        "<noscript><script>var noscript = 1;</script></noscript>"
        "<svg><script>var svg = 1;</script></svg><!-- <script>var comment = 1;</script> -->"
        "<p>text &lt;script&gt;var text = 1;&lt;/script&gt;</p><script type=''>var c = '</p>';</script></body>");
    ASSERT_FALSE(markup.problem);
    // The last script keeps the end tag in its string, because script content is raw text that
    // ends only at the script's own end tag.
    EXPECT_EQ(markup.inlineScripts, (std::vector<std::string>{"var a = 1;", "var b = 2;", "var c = '</p>';"}));
}

TEST(PageMarkupTest, CleanTextReplacesWhatIsNotUtf8AndNuls) {
    // The UTF-8 bytes of U+FFFD, the replacement character.
    const std::string fffd = "\xEF\xBF\xBD";
    // Every byte of a bad sequence gets its own replacement, so two bytes of a cut character give
    // two and the four bytes beyond U+10FFFF give four. The input with a NUL passes its length of
    // 3, or the string would end after the "a".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"中文 text", "中文 text"},
        {std::string("a\0b", 3), "a" + fffd + "b"},
        {"\xff", fffd},
        {"\xc0\x80", fffd + fffd},         // an overlong NUL
        {"\xed\xa0\x80", fffd + fffd + fffd}, // a UTF-16 surrogate
        {"\xe4\xb8", fffd + fffd},         // cut short
        {"\xf4\x90\x80\x80", fffd + fffd + fffd + fffd}, // beyond U+10FFFF
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(web::PageMarkup::cleanText(in), out);
}

TEST(PageURLTest, ResolvesReferencesAgainstThePage) {
    // The address has a folder, a query and a fragment, so each kind of reference shows which of
    // them it keeps.
    const std::string page = "https://m.kelvora.example/a/b.html?x=1#top";
    // A fragment keeps path and query, while a new query also drops #top. A relative path starts
    // from /a/, so ../img leads to /img. Two leading slashes keep only the page's scheme. Outer
    // spaces are trimmed and scheme and host are put in lower case, but a line break inside gives
    // no address. The tel reference has a scheme and stays as it is; kvr_client_login has none and
    // is taken as a relative path.
    const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
        {"../img/x.png", "https://m.kelvora.example/img/x.png"},
        {"c.html", "https://m.kelvora.example/a/c.html"},
        {"#part", "https://m.kelvora.example/a/b.html?x=1#part"},
        {"?q=2", "https://m.kelvora.example/a/b.html?q=2"},
        {"//cdn.example/p.png", "https://cdn.example/p.png"},
        {"  HTTP://Other.Example/x  ", "http://Other.Example/x"},
        {"tel:4008201234", "tel:4008201234"},
        {"kvr_client_login", "https://m.kelvora.example/a/kvr_client_login"},
        {"a\nb", std::nullopt},
    };
    for (const auto& [reference, expected] : cases) {
        EXPECT_EQ(web::PageURL::resolve(page, reference), expected) << reference;
    }
    // A blank page has no folder to start from, so a relative reference gives nothing and only an
    // absolute one resolves.
    EXPECT_FALSE(web::PageURL::resolve("about:blank", "x.png"));
    EXPECT_EQ(web::PageURL::resolve("about:blank", "https://a.example/x.png"), "https://a.example/x.png");
}

TEST(PageURLTest, NetworkPagesReachOnlyWebAddressesAndBundledPagesTheirOwnFiles) {
    const std::string resources = base::Bundle::main().resourcePath().string();
    // The resource path begins with a slash, so the address has three slashes in a row, which
    // means an empty host.
    const std::string bundledPage = "file://" + resources + "/instructions.html";
    const std::string networkPage = "https://m.kelvora.example/p.html";
    // The order of page and resource matters: a bundled page may load from the web, but a network
    // page may not load a bundled file.
    struct Case {
        std::string page;
        std::string resource;
        bool allowed;
    };
    // A file loads only if both the page and the file lie in the app's resources; a page in /tmp
    // may not even load its neighbor. Steps up are resolved before the folder is compared, whether
    // written as .. or as %2e%2e, so a path that begins with the resource folder can still be
    // refused. A file address that names another host is refused as well.
    const std::vector<Case> cases = {
        {networkPage, "https://cdn.example/a.png", true},
        {networkPage, "http://cdn.example/a.png", true},
        {networkPage, "file:///etc/passwd", false},
        {networkPage, "file://" + resources + "/images/placeholder@2x.png", false},
        {networkPage, "ftp://files.example/a.png", false},
        {networkPage, "data:image/png;base64,AAAA", false},
        {bundledPage, "file://" + resources + "/images/placeholder@2x.png", true},
        {bundledPage, "https://cdn.example/a.png", true},
        {bundledPage, "file://" + resources + "/../CMakeLists.txt", false},
        {bundledPage, "file://" + resources + "/%2e%2e/CMakeLists.txt", false},
        {bundledPage, "file:///etc/passwd", false},
        {bundledPage, "file://otherhost" + resources + "/images/placeholder@2x.png", false},
        {"file:///tmp/page.html", "file:///tmp/picture.png", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(web::PageURL::mayLoad(c.page, c.resource), c.allowed) << c.page << " -> " << c.resource;
    }
    // A scheme without a host is not a web address. The last check shows that the scheme may be in
    // upper case.
    EXPECT_FALSE(web::PageURL::isWeb("https://"));
    EXPECT_FALSE(web::PageURL::isWeb("javascript:alert(1)"));
    EXPECT_TRUE(web::PageURL::isWeb("HTTPS://M.Kelvora.Example/x"));
}

} // namespace
