/*
 * Tests a web page object from HTML text to boxes, drawing, taps and refusals. Pages are built
 * from strings or fixture files for a given width and are laid out by the time the build returns.
 * The tests then ask for an element's box, draw into a canvas that records fills and text runs, or
 * ask which link lies under a point. The page itself only lists the addresses of pictures and
 * frames it wants; the test hands in pictures, frame pages and style sheets. A failed build gives
 * no page and leaves a reason in the string passed to it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/Bitmap.h"
#include "platform/base/Bundle.h"
#include "KelvoraSourceDir.h"
#include "platform/ui/Image.h"
#include "platform/web/PageDocument.h"
#include "platform/web/PageLimits.h"
#include "tests/platform/web/WebTestSupport.h"

namespace {

using webtest::buildPage;
using webtest::RecordingCanvas;

// Boxes of fixed sizes, so that every place on the page is known.
const char* const kSmallPage = R"HTML(<!DOCTYPE html>
<html><head><title> 镜片指南 </title><style>
body { margin: 0; font-size: 16px; }
h1 { margin: 0; height: 40px; background: #ff0000; font-size: 20px; }
p { margin: 0; height: 40px; }
img { display: block; width: 100px; height: 50px; }
a.block { display: block; height: 30px; background: #00ff00; }
</style></head><body>
<h1 id="heading">Heading</h1>
<p id="para">Some text here</p>
<img id="pic" src="/pages/blue.png">
<a id="link" class="block" href="next.html?from=guide">Next page</a>
</body></html>)HTML";

// The heights add up to 40 + 40 + 50 + 30 = 160, and each box starts where the one before it ends,
// because the sheet sets the margins of body, h1 and p to 0. Changing a height in kSmallPage also
// moves the points and clips used in the next two tests.
TEST(PageDocumentTest, LaysOutASmallPageAtItsWidthWithTheBoxesItsStylesGive) {
    std::string problem;
    auto page = buildPage(kSmallPage, "https://m.kelvora.example/guide/index.html", &problem);
    ASSERT_TRUE(page) << problem;
    EXPECT_EQ(page->title(), "镜片指南");
    // The height is that of the content: the layout for 200 by 480 below gives 160 as well, so the
    // 480 does not stretch the page.
    EXPECT_EQ(page->size(), (ui::Size{320, 160}));
    EXPECT_EQ(page->boxOfElement("heading"), (ui::Rect{0, 0, 320, 40}));
    EXPECT_EQ(page->boxOfElement("para"), (ui::Rect{0, 40, 320, 40}));
    EXPECT_EQ(page->boxOfElement("pic"), (ui::Rect{0, 80, 100, 50}));
    EXPECT_EQ(page->boxOfElement("link"), (ui::Rect{0, 130, 320, 30}));
    EXPECT_FALSE(page->boxOfElement("missing"));
    EXPECT_FALSE(page->boxOfElement("a,b")) << "only plain ids are looked up";

    // Narrower: the page follows the width.
    EXPECT_EQ(page->layout(200, 480), (ui::Size{200, 160}));
    // Blocks without a width of their own follow the page to 200, while y stays at 130 because the
    // sheet fixes the heights above.
    EXPECT_EQ(page->boxOfElement("link"), (ui::Rect{0, 130, 200, 30}));
}

TEST(PageDocumentTest, DrawsBackgroundsAndTextRunsWhereTheLayoutPutThem) {
    auto page = buildPage(kSmallPage);
    ASSERT_TRUE(page);
    RecordingCanvas canvas;
    page->draw(canvas, {0, 0}, {0, 0, 320, 480});
    // Compares rectangle and color exactly but accepts a match anywhere in the list, so other
    // fills and their order do not matter.
    auto filled = [&](const ui::Rect& rect, const ui::Color& color) {
        for (const auto& fill : canvas.fills) {
            if (fill.rect == rect && fill.color == color) return true;
        }
        return false;
    };
    EXPECT_TRUE(filled({0, 0, 320, 40}, ui::Color::fromRGB255(255, 0, 0)));
    EXPECT_TRUE(filled({0, 130, 320, 30}, ui::Color::fromRGB255(0, 255, 0)));
    // A line's words arrive as one run, in the line's box.
    const auto* text = canvas.textContaining("Some text here");
    // The result is null when no recorded run holds the words, so this has to stop the test before
    // the box and font are read.
    ASSERT_TRUE(text);
    EXPECT_EQ(text->box.y(), 40);
    EXPECT_EQ(text->box.x(), 0);
    // The p rule sets no font size; 16 is inherited from body.
    EXPECT_EQ(text->font.font.pointSize(), 16);
    const auto* link = canvas.textContaining("Next page");
    ASSERT_TRUE(link);
    // No rule in the sheet asks for the underline or the blue: they are the default look of a link
    // that has an href.
    EXPECT_TRUE(link->font.underline);
    EXPECT_EQ(link->color, ui::Color::fromRGB255(0, 0, 0xee));
    const auto* heading = canvas.textContaining("Heading");
    ASSERT_TRUE(heading);
    // The sheet sets the heading's size but not its weight, so bold is the default for h1.
    EXPECT_TRUE(heading->font.font.isBold());
    EXPECT_EQ(canvas.depth, 0) << "every clip is lifted";

    // Only what the clip shows is drawn.
    RecordingCanvas lower;
    // This clip covers y 120 to 160. The heading ends at 40 and is left out, while the link at 130
    // to 160 lies inside.
    page->draw(lower, {0, 0}, {0, 120, 320, 40});
    EXPECT_FALSE(lower.textContaining("Heading"));
    EXPECT_TRUE(lower.textContaining("Next page"));
}

TEST(PageDocumentTest, ATapFindsTheLinkUnderItAgainstThePagesAddress) {
    auto page = buildPage(std::string(kSmallPage) + "", "https://m.kelvora.example/guide/index.html");
    ASSERT_TRUE(page);
    // The link's box runs from y 130 to 160 over the full width, so x 300 hits it although its
    // words stand at the left. The href replaces only the last part of the page's path,
    // index.html, and keeps its own query.
    auto link = page->linkAt({300, 145});
    ASSERT_TRUE(link);
    EXPECT_EQ(link->url, "https://m.kelvora.example/guide/next.html?from=guide");
    EXPECT_FALSE(link->frame);
    EXPECT_FALSE(page->linkAt({300, 20})) << "a heading is no link";
    EXPECT_FALSE(page->linkAt({300, 1000})) << "below the page";

    // Inside a link's other elements the link still answers; a <base> moves relative links.
    auto nested = buildPage("<base href='/shop/'><a href='p/1.html' style='display:block;height:50px'>"
                            "<span style='display:block;height:50px'>x</span></a>",
                            "https://m.kelvora.example/a/b.html");
    ASSERT_TRUE(nested);
    // The span fills the link, so the search has to go up from the innermost element to find it.
    // The base is resolved against the page first, giving /shop/ on the same host, and the href
    // then starts from there and not from /a/b.html.
    auto inner = nested->linkAt({10, 10});
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->url, "https://m.kelvora.example/shop/p/1.html");
}

TEST(PageDocumentTest, AsksForPicturesItMayLoadWithinItsBudget) {
    std::string html = "<img src='a.png'><img src='a.png'><img src='file:///etc/passwd'>"
                       "<img src='file:///home/user/photo.png'><div style=\"background-image:url(b.png)\">x</div>";
    // Ten more than the limit, so the count below can match only if the list is cut off at
    // kMaxPictures.
    for (std::size_t i = 0; i < web::limits::kMaxPictures + 10; ++i) html += "<img src='many" + std::to_string(i) + ".png'>";
    auto page = buildPage(html, "https://m.kelvora.example/p/page.html");
    ASSERT_TRUE(page);
    const auto requests = page->takePictureRequests();
    ASSERT_EQ(requests.size(), web::limits::kMaxPictures);
    EXPECT_EQ(requests[0], "https://m.kelvora.example/p/a.png");
    for (const auto& url : requests) EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
    // Taking the requests empties the list, so a second call does not ask for the same pictures
    // again.
    EXPECT_TRUE(page->takePictureRequests().empty()) << "asked once";

    // A picture that comes in takes its place at the next layout; pictures beyond the pixel budget do not.
    web::PageDocument::Source source;
    source.url = "https://m.kelvora.example/p/page.html";
    source.html = "<img id=pic src='a.png'><img src='b.png'>";
    // A pixel takes 4 bytes. The first picture needs 40 x 30 x 4 = 4800 of these 4900 and leaves
    // 100; the second needs 10 x 10 x 4 = 400 and is refused.
    source.pictureBudget = 40 * 30 * 4 + 100;
    auto sized = web::PageDocument::build(source, 320, 480);
    ASSERT_TRUE(sized);
    auto picture = [](int width, int height) {
        return ui::Image::fromBitmap(std::make_shared<const base::Bitmap>(base::Bitmap::filled(width, height, 0xff)));
    };
    EXPECT_TRUE(sized->addPicture("https://m.kelvora.example/p/a.png", picture(40, 30)));
    // The img has no size in its markup, so its box takes the picture's 40 by 30 only once the
    // page is laid out again. The offset of 8, 8 is the default margin of body.
    sized->layout(320, 480);
    EXPECT_EQ(sized->boxOfElement("pic"), (ui::Rect{8, 8, 40, 30}));
    EXPECT_FALSE(sized->addPicture("https://m.kelvora.example/p/b.png", picture(10, 10))) << "over the budget";
    EXPECT_EQ(sized->pictureCount(), 1u);
}

TEST(PageDocumentTest, FramesAreListedInOrderWithinTheLimitAndNotForAFramesOwnPage) {
    std::string html;
    for (std::size_t i = 0; i < web::limits::kMaxFrames + 2; ++i) {
        html += "<iframe src='f" + std::to_string(i) + ".html' width=100 height=60>fallback text</iframe>";
    }
    html += "<iframe src='file:///etc/passwd'></iframe>";
    auto page = buildPage(html, "https://m.kelvora.example/p.html");
    ASSERT_TRUE(page);
    ASSERT_EQ(page->frameURLs().size(), web::limits::kMaxFrames);
    EXPECT_EQ(page->frameURLs()[0], "https://m.kelvora.example/f0.html");
    auto box = page->frameBox(0);
    ASSERT_TRUE(box);
    // The size comes from the width and height attributes; an iframe without them is 300 by 150 by
    // default.
    EXPECT_EQ(box->size, (ui::Size{100, 60}));

    // No frame document is set at this point, so there is nothing to cover the text between the
    // tags if it were drawn.
    RecordingCanvas canvas;
    page->draw(canvas, {0, 0}, {0, 0, 320, 480});
    EXPECT_FALSE(canvas.textContaining("fallback")) << "what a frame holds between its tags is not shown";

    // The frame's own page is drawn in its box, and taps there follow its links as the frame's.
    auto inner = buildPage("<a href='in.html' style='display:block;height:60px'>inner link</a>",
                           "https://m.kelvora.example/f0.html", nullptr, 100);
    ASSERT_TRUE(inner);
    // The index is the frame's place in frameURLs(). The inner page was built for a width of 100
    // to match its frame.
    page->setFrameDocument(0, inner);
    RecordingCanvas withFrame;
    page->draw(withFrame, {0, 0}, {0, 0, 320, 480});
    const auto* text = withFrame.textContaining("inner link");
    ASSERT_TRUE(text);
    // The run is recorded in the outer page's coordinates, so the inner page must have been
    // shifted to the frame's corner.
    EXPECT_TRUE(box->contains(text->box.origin));
    // Ten in from the frame's corner is past the inner body's default margin of 8, so the point
    // lands on the inner link.
    auto link = page->linkAt({box->x() + 10, box->y() + 10});
    ASSERT_TRUE(link);
    EXPECT_EQ(link->url, "https://m.kelvora.example/in.html");
    // The index tells the caller which frame the link belongs to. It stays empty for a link of the
    // outer page, as the tap test above checks.
    EXPECT_EQ(link->frame, std::optional<std::size_t>(0));

    web::PageDocument::Source frameSource;
    frameSource.url = "https://m.kelvora.example/f.html";
    frameSource.html = "<iframe src='deeper.html'></iframe>";
    // With this off, iframes in the page are not listed, which keeps frames to one level.
    frameSource.loadsFrames = false;
    auto framePage = web::PageDocument::build(frameSource, 300, 150);
    ASSERT_TRUE(framePage);
    EXPECT_TRUE(framePage->frameURLs().empty());
}

TEST(PageDocumentTest, TheShopsAndTheAppsOwnPagesAreWithinThePageLimits) {
    // Binary mode keeps the bytes as they are on disk. A page file that cannot be opened reads as
    // an empty string and so cannot pass the title check below.
    auto read = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const std::filesystem::path demo = std::filesystem::path(KELVORA_SOURCE_DIR) / "tests/fixtures/demo/web";
    std::vector<std::filesystem::path> pages;
    // The demo folder is searched with its subfolders, the app's resources only at their top
    // level.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(demo)) {
        if (entry.path().extension() == ".html") pages.push_back(entry.path());
    }
    for (const auto& entry : std::filesystem::directory_iterator(base::Bundle::main().resourcePath())) {
        if (entry.path().extension() == ".html") pages.push_back(entry.path());
    }
    // Without this, the loop below would pass without checking anything if no pages were found.
    ASSERT_GE(pages.size(), 10u);
    for (const auto& file : pages) {
        web::PageDocument::Source source;
        // All files get this one address, so that a relative link to site.css leads to the key
        // under which the sheet is stored. Sheets are looked up by absolute address.
        source.url = "https://m.kelvora.example/pages/page.html";
        source.html = read(file);
        source.stylesheets["https://m.kelvora.example/pages/site.css"] = read(demo / "pages/site.css");
        std::string problem;
        auto page = web::PageDocument::build(std::move(source), 375, 667, &problem);
        ASSERT_TRUE(page) << file << ": " << problem;
        EXPECT_FALSE(page->title().empty()) << file;
        EXPECT_GT(page->size().height, 100) << file;
    }
}

// Puts all opening parts before the inner text and all closing parts after it, so depth 2 gives
// open, open, inner, close, close. Depth 0 gives the inner text alone.
std::string nested(const std::string& open, const std::string& inner, const std::string& close, std::size_t depth) {
    std::string html;
    for (std::size_t i = 0; i < depth; ++i) html += open;
    html += inner;
    for (std::size_t i = 0; i < depth; ++i) html += close;
    return html;
}

std::string times(const std::string& part, std::size_t count) {
    std::string html;
    for (std::size_t i = 0; i < count; ++i) html += part;
    return html;
}

TEST(PageDocumentTest, PagesWhoseLayoutWouldRunAwayAreRefusedBeforeTheFirstLayout) {
    const std::string table = "<table><tr><td>";
    const std::string tableEnd = "</td></tr></table>";
    // One level opens two elements, a table and its cell, so the matching close string needs two
    // end tags.
    const std::string styledTable = "<div style='display:table'><div style='display:table-cell'>";
    const std::string floatBox = "<div style='float:left;width:3px;height:3px'></div>";
    const std::string words = times("word ", 3000);
    struct Case {
        const char* name;
        std::string html;
        // A part of the reason; empty when the page is laid out.
        const char* refusal;
    };
    // Neighboring cases show what the cost depends on. The same 3000 words pass in one table and
    // fail six tables deep. A thousand floats fail in one block but pass in blocks of their own,
    // because overflow:hidden keeps each float's effect inside its block, so floats need not be
    // placed around each other. The last case has 1000 rows of 1000 columns, a million grid cells
    // from only 1000 written ones.
    const std::vector<Case> cases = {
        {"tables as deep as they may nest", nested(table, "x", tableEnd, web::limits::kMaxTableNesting), ""},
        {"one table deeper", nested(table, "x", tableEnd, web::limits::kMaxTableNesting + 1),
         "nests tables too deeply"},
        {"tables 16 deep", nested(table, "x", tableEnd, 16), "nests tables too deeply"},
        {"tables 24 deep", nested(table, "x", tableEnd, 24), "nests tables too deeply"},
        {"tables that styles make, 16 deep", nested(styledTable, "x", "</div></div>", 16), "nests tables too deeply"},
        {"cells that styles make, each in a table of its own",
         nested("<div style='display:table-cell'>", "x", "</div>", 16), "nests tables too deeply"},
        {"inline tables", nested("<span style='display:inline-table'>", "x", "</span>", 16),
         "nests tables too deeply"},
        {"much text in tables six deep", nested(table, words, tableEnd, 6), "would take too long to lay out"},
        {"the same text in one table", nested(table, words, tableEnd, 1), ""},
        {"a thousand floats in one block", times(floatBox, 1000), "would take too long to lay out"},
        {"two hundred floats", times(floatBox, 200), ""},
        {"three hundred floats in three tables", nested(table, times(floatBox, 300), tableEnd, 3),
         "would take too long to lay out"},
        {"a thousand floats in blocks of their own", times("<div style='overflow:hidden'>" + floatBox + "</div>", 1000),
         ""},
        {"a grid of a million cells", "<table>" + times("<tr><td colspan=1000>x", 1000) + "</table>",
         "too many cells"},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so that a reason left by an earlier page cannot satisfy the
        // search below.
        std::string problem;
        auto page = buildPage(c.html, "https://a.example/", &problem);
        if (*c.refusal == '\0') {
            EXPECT_TRUE(page) << c.name << ": " << problem;
        } else {
            EXPECT_FALSE(page) << c.name;
            EXPECT_NE(problem.find(c.refusal), std::string::npos) << c.name << ": " << problem;
        }
    }

    // A span is a cell's alone, as HTML has it: on an element that styles make a cell it spans nothing.
    auto spans = buildPage("<style>body{margin:0} .r{display:table-row} .c{display:table-cell;width:50px}</style>"
                           "<div style='display:table'><div class=r><div id=wide class=c colspan=2>a</div>"
                           "</div>"
                           "<div class=r><div id=one class=c>c</div><div class=c>d</div><div class=c>e</div></div>"
                           "</div>");
    ASSERT_TRUE(spans);
    // Each cell asks for 50px. If the colspan of 2 counted, the wide cell would cover two of the
    // three columns and come out wider than the single one.
    EXPECT_EQ(spans->boxOfElement("wide")->width(), spans->boxOfElement("one")->width());

    // A linked style sheet's selectors count as the page's own do.
    {
        web::PageDocument::Source source;
        source.url = "https://a.example/p.html";
        source.html = "<link rel=stylesheet href=s.css>" + nested("<div>", "<span>x</span>", "</div>", 100);
        // The page has no p, so a plain match from the right fails only after trying each way to
        // pick four of the 100 divs around the span: 100 x 99 x 98 x 97 / 24 = 3,921,225.
        source.stylesheets["https://a.example/s.css"] = "p div div div div span { color: red }";
        std::string problem;
        EXPECT_FALSE(web::PageDocument::build(source, 320, 480, &problem));
        EXPECT_NE(problem.find("would take too long to match"), std::string::npos) << problem;
    }

    // Rows that a linked style sheet makes into a grid count as the markup's own do.
    std::string rows = "<div class=t><div>" + times("<span>x</span>", 400) + "</div>" +
                       times("<div><span>y</span></div>", 300) + "</div>";
    // A grid counts rows times the widest row: 301 rows by 400 columns are 120,400 cells, though
    // only 700 spans are written. With display:block the same markup has no grid at all.
    for (const auto& [sheet, refusal] : std::vector<std::pair<std::string, std::string>>{
             {".t{display:table}", "too many cells"}, {".t{display:block}", ""}}) {
        web::PageDocument::Source source;
        source.url = "https://a.example/p.html";
        source.html = "<link rel=stylesheet href=s.css>" + rows;
        source.stylesheets["https://a.example/s.css"] = sheet;
        std::string problem;
        auto page = web::PageDocument::build(source, 320, 480, &problem);
        // This check decides whether there should be a page. The search after it cannot, because
        // an empty refusal is found in any text.
        EXPECT_EQ(!page, !refusal.empty()) << sheet << ": " << problem;
        EXPECT_NE(problem.find(refusal), std::string::npos) << sheet << ": " << problem;
    }
}

TEST(PageDocumentTest, HostileMarkupFailsWithAReasonOrShowsSafely) {
    std::string problem;
    EXPECT_TRUE(buildPage(std::string(200, '<') + std::string(20000, 'x'), "https://a.example/", &problem))
        << "lone brackets are text: " << problem;
    std::string deep;
    // No span is closed, so each one sits inside the one before, 1000 deep.
    for (int i = 0; i < 1000; ++i) deep += "<span>";
    EXPECT_FALSE(buildPage(deep, "https://a.example/", &problem));
    EXPECT_NE(problem.find("nests too deeply"), std::string::npos);
    // Broken bytes, NULs and odd CSS values still give a page.
    static constexpr char kOddParagraph[] = "<p style='width:99999999999px;font-size:-5px;margin:1e308px'>a\0\xff b</p>";
    // The paragraph contains a NUL, so its length is passed; from the pointer alone the string
    // would end at that byte. The minus 1 leaves out the literal's own terminator.
    auto odd = buildPage(std::string(kOddParagraph, sizeof kOddParagraph - 1) +
                         "<table><td colspan=100000 rowspan=-1>x</table><ol start=-2147483648><li>y</ol>");
    ASSERT_TRUE(odd);
    RecordingCanvas canvas;
    // Nothing on the canvas is checked: drawing only has to finish with such sizes.
    odd->draw(canvas, {0, 0}, {0, 0, 320, 480});
}

} // namespace
