/*
 * Builds lists of pictures that are drawn by code instead of loaded from artwork. Each entry joins
 * a file name, a size in points, a scale and a drawing function, and that function runs only when
 * someone hands it a canvas, long after the helper that added it has returned. So the drawings
 * keep copies of the values they need, or use constants at namespace scope. AppPictures::all
 * passes one vector through the add functions in turn, and each appends its group;
 * AppPictures::desktopIcons makes a separate list at scale 1. Most names go through
 * AppPictures::fileNameFor, which brings the different spellings of a request to one file name.
 */
#include "tools/image-gen/AppPictures.h"

#include <array>
#include <tuple>

#include "tools/image-gen/ChatPictures.h"
#include "tools/image-gen/ChatScreenPictures.h"
#include "tools/image-gen/Glyphs.h"
#include "tools/image-gen/RewardPictures.h"
#include "tools/image-gen/ToolbarPictures.h"

namespace imagegen {

namespace {

using glyph::FrameShape;

// Being at namespace scope, it can be used inside drawings that capture nothing.
const Rgba kIconGrey = Rgba::grey(80);

// The launch guides share four page designs; a guide of three pages uses the first three.
struct GuideDesign {
    // Both texts are drawn on one line each, centred on the page, with a font size taken from the
    // page width, so a longer text is not wrapped or shrunk here.
    const char* title;
    const char* subtitle;
};
// The order is tied to the switch in drawGuidePage: entry 0 goes with the three frames, 1 with the
// eye chart, 2 with the parcel and 3 with the welcome picture. Moving an entry here without moving
// its case puts a title over the wrong illustration.
constexpr std::array<GuideDesign, 4> kGuideDesigns = {{
    {"千款镜架 随心挑选", "总有一副适合你的脸型"},
    {"专业验光 精准配镜", "按你的验光单定制镜片"},
    {"正品保障 极速送达", "正品眼镜 快速送到家"},
    {"开启清晰视界", "欢迎来到 Kelvora"},
}};

// Stacks three glasses of equal size on one vertical axis. With size 100 they are 70 each, centred
// 34 above, on, and 30 below the given centre.
void drawFrameTrio(Canvas& c, double cx, double cy, double size) {
    glyph::glasses(c, cx, cy - size * 0.34, size * 0.7, FrameShape::Round, glyph::shopRed(), Rgba::grey(255, 0.9));
    glyph::glasses(c, cx, cy, size * 0.7, FrameShape::Square, Rgba::grey(60), Rgba::hex("#d9ecf7", 0.9));
    glyph::glasses(c, cx, cy + size * 0.3, size * 0.7, FrameShape::CatEye, Rgba::hex("#8a5a3c"),
                   Rgba::hex("#fde2d2", 0.9));
}

// Draws a white card with four rows of shrinking letters, and a lens over its lower right corner.
// All lengths are fractions of `size`, so the chart scales as a whole.
void drawEyeChart(Canvas& c, double cx, double cy, double size) {
    double w = size * 0.62, h = size * 0.8;
    c.roundedRect(cx - w / 2, cy - h / 2, w, h, size * 0.04, Rgba::white());
    c.strokeRoundedRect(cx - w / 2, cy - h / 2, w, h, size * 0.04, 2, Rgba::grey(225));
    const std::array<const char*, 4> rows = {"E", "ш E", "E Ǝ m", "m E ш E"};
    // The first row sits 0.3 of the card's height above the centre. With size 100 the card reaches
    // 40 above and below the centre, and the rows land at -24, -3.2, 11.8 and 22.6, so the last
    // one still has room under it.
    double y = cy - h * 0.3;
    double letter = size * 0.16;
    for (const char* row : rows) {
        c.text(row, cx, y, letter, Rgba::grey(40), true);
        // Move down by the height of the row just drawn, then shrink the letter. Swapping the two
        // steps would close up the rows, since the gap would follow the next, smaller letter.
        y += letter * 1.3;
        // With size 100 the letters go 16, 11.5, 8.3 and 6.
        letter *= 0.72;
    }
    // A lens over the corner of the chart.
    c.circle(cx + w * 0.45, cy + h * 0.38, size * 0.16, Rgba::hex("#fd6262", 0.18));
    // Drawn last, so that the lens tint and its red rim lie over the letters and the card's
    // border.
    c.strokeCircle(cx + w * 0.45, cy + h * 0.38, size * 0.16, size * 0.025, glyph::shopRed());
}

// Draws a box seen from above one corner as three polygons that meet at the point 0.3 h below
// `top`, then puts a ticked badge at its right shoulder.
void drawParcel(Canvas& c, double cx, double cy, double size) {
    double w = size * 0.7, h = size * 0.5;
    double top = cy - h * 0.35;
    // The lid is a diamond, `w` wide and 0.6 h high. With size 100, `top` is 17.5 above the centre
    // and the lid runs from -32.5 to -2.5.
    c.polygon({{cx - w / 2, top}, {cx, top - h * 0.3}, {cx + w / 2, top}, {cx, top + h * 0.3}}, Rgba::hex("#f3d9c4"));
    // The left side. Its outer edge and its middle edge are both 0.95 h long (0 to 0.95 and 0.3 to
    // 1.25), which keeps the face a parallelogram; change one and the other must follow.
    c.polygon({{cx - w / 2, top}, {cx, top + h * 0.3}, {cx, top + h * 1.25}, {cx - w / 2, top + h * 0.95}},
              Rgba::hex("#e2b896"));
    // The right side mirrors the left and shares its middle edge, in a darker brown that gives the
    // box its depth.
    c.polygon({{cx + w / 2, top}, {cx, top + h * 0.3}, {cx, top + h * 1.25}, {cx + w / 2, top + h * 0.95}},
              Rgba::hex("#d4a37e"));
    double badge = size * 0.17;
    c.circle(cx + w * 0.42, top - h * 0.1, badge, glyph::shopRed());
    // The tick takes a top left corner and a side, not a centre. Starting 0.7 of the radius up and
    // left with a side of 1.4 radii centres it on the badge and keeps the box's corners just
    // within the disc (0.7 × 1.414 = 0.99).
    glyph::check(c, cx + w * 0.42 - badge * 0.7, top - h * 0.1 - badge * 0.7, badge * 1.4, badge * 0.22, Rgba::white());
}

// The glasses sit a little above the centre and the name below them, so the pair looks centred as
// a group inside the page's round backdrop.
void drawWelcome(Canvas& c, double cx, double cy, double size) {
    glyph::glasses(c, cx, cy - size * 0.08, size * 0.9, FrameShape::Aviator, glyph::shopRed(),
                   Rgba::hex("#fd6262", 0.15));
    c.text("Kelvora", cx, cy + size * 0.3, size * 0.16, glyph::shopRed(), true);
}

// A full-screen guide page: title and subtitle at the top, an illustration in the middle, page dots near the
// bottom, and the lower part kept plain for the button that some pages carry.
void drawGuidePage(Canvas& c, std::size_t design, std::size_t pageCount) {
    // Everything is laid out from the canvas itself, so one function serves the 375 × 667, 320 ×
    // 568 and 320 × 480 pages.
    const double w = c.width(), h = c.height();
    c.fill(Rgba::hex("#fff6f4"));
    // The remainder keeps the index inside the table. The switch below must use the same
    // remainder, or text and illustration would part for a design above 3.
    const auto& page = kGuideDesigns[design % kGuideDesigns.size()];
    c.text(page.title, w / 2, h * 0.15, w * 0.068, glyph::shopRed(), true);
    // The gap below the title follows the width, as the font sizes do, and not the height. On a
    // 375 wide page the title is 25.5 high and the subtitle is 33.75 lower; on a 320 wide one
    // these are 21.8 and 28.8, whatever the page's height.
    c.text(page.subtitle, w / 2, h * 0.15 + w * 0.09, w * 0.036, Rgba::grey(130));

    // The illustration is sized by the width too: 232.5 on a 375 wide page and 198.4 on a 320 wide
    // one.
    const double cx = w / 2, cy = h * 0.47, size = w * 0.62;
    // The pale disc goes first, so that the illustration is painted over it.
    c.circle(cx, cy, size * 0.62, Rgba::hex("#fd6262", 0.1));
    // These cases follow the order of kGuideDesigns. The default takes index 3, and a fifth design
    // would also end up there until it gets a case of its own.
    switch (design % kGuideDesigns.size()) {
    case 0: drawFrameTrio(c, cx, cy, size); break;
    case 1: drawEyeChart(c, cx, cy, size); break;
    case 2: drawParcel(c, cx, cy, size); break;
    default: drawWelcome(c, cx, cy, size); break;
    }

    const double dot = 3.5, spacing = 14;
    // Half the row's length to the left of the middle. Three dots on a 375 wide page start at
    // 173.5 and go on to 187.5 and 201.5. The subtraction is unsigned, so a count of 0 gives a
    // meaningless start, but then the loop draws nothing.
    double x = w / 2 - spacing * static_cast<double>(pageCount - 1) / 2;
    for (std::size_t i = 0; i < pageCount; ++i, x += spacing) {
        // The red dot is chosen by the page's own index without the remainder, so `design` has to
        // be below `pageCount` for a dot to be marked.
        c.circle(x, h * 0.955, dot, i == design ? glyph::shopRed() : Rgba::grey(215));
    }
}

// Fills the whole canvas with a button and centres its title. The picture's size is therefore the
// button's size, and only the font size is given separately.
void drawRoundedButton(Canvas& c, const char* title, double fontSize, const Rgba& fill, const Rgba& border,
                       const Rgba& titleColor) {
    // Half the height rounds the ends fully: a 40 point high button gets a radius of 20.
    const double radius = c.height() / 2;
    c.roundedRect(0, 0, c.width(), c.height(), radius, fill);
    // A border colour with zero alpha means no border at all, not an invisible stroke.
    if (border.alpha > 0) c.strokeRoundedRect(0, 0, c.width(), c.height(), radius, 1.5, border);
    c.text(title, c.width() / 2, c.height() / 2, fontSize, titleColor, true);
}

using GlyphDrawing = void (*)(Canvas&, double, double, double, const Rgba&);

// Adds a square icon whose file name comes from `name`. `drawing` is a plain function pointer that
// takes a corner and a side, so a lambda can be passed only if it captures nothing.
void addIcon(std::vector<Picture>& pictures, const std::string& name, double size, GlyphDrawing drawing,
             const Rgba& color, bool unreadMark = false) {
    // The capture by value matters: `color` is a reference to a caller's object, often a
    // temporary, that is gone by the time the icon is drawn. The copy also keeps the size, the
    // drawing and the mark flag.
    pictures.push_back({AppPictures::fileNameFor(name), size, size, 2, [=](Canvas& c) {
                            // Four per cent is left free on each side, so strokes at the glyph's
                            // edge have some room. A 25 point icon draws its glyph at (1, 1) with
                            // a side of 23.
                            const double inset = size * 0.04;
                            drawing(c, inset, inset, size - 2 * inset, color);
                            // Painted after the glyph, so it covers the glyph's upper right
                            // corner. Centre and radius add up to 0.98 of the side, which keeps
                            // the mark inside: on a 20 point icon it is centred at (16.8, 3.2)
                            // with a radius of 2.8.
                            if (unreadMark) c.circle(size * 0.84, size * 0.16, size * 0.14, Rgba::hex("#fd6262"));
                        }});
}

// Adds four pictures for each tab: an unselected and a selected one under the tab's name, and the
// same pair under its number.
void addTabIcons(std::vector<Picture>& pictures) {
    struct Tab {
        const char* name;
        GlyphDrawing drawing;
    };
    // The position in this array is part of the numbered file names: house becomes item_icon0 and
    // person item_icon3. Reordering the entries would change which glyph those files show.
    const std::array<Tab, 4> tabs = {{{"home", glyph::house}, {"mall", glyph::bag}, {"shop", glyph::cart},
                                      {"mine", glyph::person}}};
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        // Made a std::string because "nav_" + name would not compile with two character pointers.
        const std::string name = tabs[i].name;
        addIcon(pictures, "nav_" + name + "_normal", 25, tabs[i].drawing, Rgba::grey(140));
        addIcon(pictures, "nav_" + name + "_press", 25, tabs[i].drawing, glyph::shopRed());
        // The older tab bar appearance: grey items, orange-red when selected.
        addIcon(pictures, "item_icon" + std::to_string(i), 25, tabs[i].drawing, Rgba::grey(150));
        // The suffix "_h" marks the selected one of the numbered pair, where the named pair uses
        // "_press".
        addIcon(pictures, "item_icon" + std::to_string(i) + "_h", 25, tabs[i].drawing, Rgba::rgb(221, 77, 28));
    }
}

// Adds the full-screen guide pages in several sizes and naming schemes, then the buttons and page
// dots that go with them.
void addGuides(std::vector<Picture>& pictures) {
    // The outer lambda may hold `pictures` by reference because it is called only within this
    // function. The drawing inside it outlives the call, so it copies the design and the page
    // count.
    auto addPage = [&](const std::string& name, double w, double h, std::size_t design, std::size_t count) {
        pictures.push_back({AppPictures::fileNameFor(name), w, h, 2,
                            [=](Canvas& c) { drawGuidePage(c, design, count); }, true});
    };
    // Each turn adds the same design four times. For i = 0 these are guidance1 and 4sguidance1,
    // counted from one, and guide_0 and guide_4_0, counted from zero; all four show design 0 with
    // the first of three dots red.
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string number = std::to_string(i + 1);
        addPage("guidance" + number + ".jpg", 375, 667, i, 3);
        addPage("4sguidance" + number + ".jpg", 320, 480, i, 3);
        addPage("guide_" + std::to_string(i) + "@2x.png", 320, 568, i, 3);
        addPage("guide_4_" + std::to_string(i) + "@2x.png", 320, 480, i, 3);
    }
    // The older four-page guide opens its pages as bundle files by their full names, so they are real JPEG files.
    for (std::size_t i = 0; i < 4; ++i) {
        // The name is given directly, as fileNameFor would replace the .jpg ending with @2x.png.
        // The extension and Format::Jpeg belong together and have to change together.
        Picture page{"guide" + std::to_string(i) + ".jpg", 320, 568, 2,
                     [i](Canvas& c) { drawGuidePage(c, i, 4); }, true, Picture::Format::Jpeg};
        pictures.push_back(std::move(page));
    }

    // Red with a white title and no border; the width and height given here become the shape of
    // the button.
    pictures.push_back({AppPictures::fileNameFor("openBtn.png"), 150, 40, 2, [](Canvas& c) {
                            drawRoundedButton(c, "立即体验", 16, glyph::shopRed(), {}, Rgba::white());
                        }});
    pictures.push_back({AppPictures::fileNameFor("guide_button"), 250, 50, 2, [](Canvas& c) {
                            drawRoundedButton(c, "开始体验", 18, glyph::shopRed(), {}, Rgba::white());
                        }});
    // The reversed look: white inside, with the red used for both border and title.
    pictures.push_back({AppPictures::fileNameFor("guide_in.png"), 102, 33, 2, [](Canvas& c) {
                            drawRoundedButton(c, "进入", 15, Rgba::white(), glyph::shopRed(), glyph::shopRed());
                        }});
    // The plain and the highlighted dot share the same canvas, centre and radius, so exchanging
    // one for the other changes the colour without moving the dot.
    pictures.push_back({AppPictures::fileNameFor("page_indicator.png"), 8, 8, 2,
                        [](Canvas& c) { c.circle(4, 4, 3.5, Rgba::grey(205)); }});
    pictures.push_back({AppPictures::fileNameFor("page_indicator_h.png"), 8, 8, 2,
                        [](Canvas& c) { c.circle(4, 4, 3.5, glyph::shopRed()); }});
}

void addNavigation(std::vector<Picture>& pictures) {
    // The chevron keeps one point free on each side of the 12 × 21 canvas for its thick stroke.
    // The next entry is the same drawing under a second name, so a change of look belongs in both.
    pictures.push_back({AppPictures::fileNameFor("navi_back"), 12, 21, 2,
                        [](Canvas& c) { glyph::chevronLeft(c, 1, 1, 10, 19, 2.2, kIconGrey); }});
    pictures.push_back({AppPictures::fileNameFor("tip_back.png"), 12, 21, 2,
                        [](Canvas& c) { glyph::chevronLeft(c, 1, 1, 10, 19, 2.2, kIconGrey); }});
    // One flat colour over the whole canvas, so it can be stretched to other widths without
    // visible change.
    pictures.push_back({AppPictures::fileNameFor("navi_bg"), 375, 64, 2,
                        [](Canvas& c) { c.fill(Rgba::grey(51)); }});
    // Stretched with cap insets left 30 and right 10: the pointed end lies inside the left cap.
    pictures.push_back({AppPictures::fileNameFor("nav_back"), 48, 30, 2, [](Canvas& c) {
                            // With the caps described above, only the columns from x = 30 to x =
                            // 38 stretch. There the outline is two level lines at y = 1 and y =
                            // 29, while the slopes end at x = 13 and the cut corners start at x =
                            // 44, so no slanted part is distorted.
                            const std::vector<Point> outline = {{1, 15}, {13, 1}, {44, 1}, {47, 4},
                                                                {47, 26}, {44, 29}, {13, 29}};
                            c.polygon(outline, Rgba::grey(70));
                            // The border follows the same points after the fill, so that the fill
                            // does not cover its inner half.
                            c.polyline(outline, 1, Rgba::grey(35), true);
                        }});
    pictures.push_back({AppPictures::fileNameFor("more_button_bg"), 320, 44, 2, [](Canvas& c) {
                            c.roundedRect(0, 0, 320, 44, 4, Rgba::grey(248));
                            c.strokeRoundedRect(0, 0, 320, 44, 4, 1, Rgba::grey(222));
                        }});
}

void addKitIcons(std::vector<Picture>& pictures) {
    // White shapes with nothing painted behind them: this picture needs a darker ground to be
    // visible.
    pictures.push_back({AppPictures::fileNameFor("success.png"), 37, 37, 2, [](Canvas& c) {
                            c.strokeCircle(18.5, 18.5, 16.5, 2.5, Rgba::white());
                            glyph::check(c, 6, 6, 25, 3, Rgba::white());
                        }});
    // The space in this name and the hyphen in the next are part of the file names. fileNameFor
    // touches only the ending, so tidying them here would produce differently named files.
    pictures.push_back({AppPictures::fileNameFor("mall_ arrowhead_unselected"), 10, 6, 2,
                        [](Canvas& c) { glyph::triangle(c, 0.5, 0.5, 9, 5, false, Rgba::grey(150)); }});
    pictures.push_back({AppPictures::fileNameFor("mall_-arrowhead_selected_up"), 10, 6, 2,
                        [](Canvas& c) { glyph::triangle(c, 0.5, 0.5, 9, 5, true, glyph::shopRed()); }});
    addIcon(pictures, "mall_filter", 14, glyph::funnel, Rgba::grey(100));
    // The figure's 20 point box starts at 5, which centres it on the 30 point disc.
    pictures.push_back({AppPictures::fileNameFor("default_user"), 30, 30, 2, [](Canvas& c) {
                            c.circle(15, 15, 15, Rgba::grey(222));
                            glyph::person(c, 5, 5, 20, Rgba::white());
                        }});
    addIcon(pictures, "mine_message", 22, glyph::bubble, kIconGrey);
    // Makes the drawing for a square placeholder. The size must equal the picture's own width and
    // height, because the glasses are centred at half of it: for 60 they are 36 wide at (30, 30).
    // Their second colour repeats the background grey, so the frames alone stand out.
    auto placeholder = [](double size) {
        return [size](Canvas& c) {
            c.fill(Rgba::grey(240));
            glyph::glasses(c, size / 2, size / 2, size * 0.6, FrameShape::Round, Rgba::grey(200), Rgba::grey(240));
        };
    };
    // The size appears three times here, twice for the canvas and once for the drawing; change
    // them together.
    pictures.push_back({AppPictures::fileNameFor("placeholder"), 100, 100, 2, placeholder(100)});
    pictures.push_back({AppPictures::fileNameFor("home_placeholder"), 60, 60, 2, placeholder(60)});
    // The old mall filter's brand tile until the logo arrives.
    pictures.push_back({AppPictures::fileNameFor("mall_filter_default_brand_image"), 60, 24, 2, [](Canvas& c) {
        c.fill(Rgba::grey(245));
        glyph::glasses(c, 30, 12, 20, FrameShape::Round, Rgba::grey(200), Rgba::grey(245));
    }});
    // Glasses and name are placed by hand for this one size: the glasses a little above the middle
    // at 170, the name at 265.
    pictures.push_back({AppPictures::fileNameFor("share_product_default_image.png"), 375, 375, 2, [](Canvas& c) {
                            c.fill(Rgba::grey(245));
                            glyph::glasses(c, 187.5, 170, 220, FrameShape::Round, Rgba::grey(205), Rgba::grey(245));
                            c.text("Kelvora", 187.5, 265, 26, Rgba::grey(195), true);
                        }});
    pictures.push_back({AppPictures::fileNameFor("glass_red_check"), 10, 10, 2, [](Canvas& c) {
                            c.roundedRect(0, 0, 10, 10, 2, glyph::shopLightRed());
                            glyph::check(c, 0.5, 0.5, 9, 1.4, Rgba::white());
                        }});
    // A ring with a plus made of two strokes, which cross at the centre (9, 9) and reach 4 points
    // each way.
    pictures.push_back({AppPictures::fileNameFor("glass_add"), 18, 18, 2, [](Canvas& c) {
                            c.strokeCircle(9, 9, 8, 1.5, glyph::shopRed());
                            c.polyline({{9, 5}, {9, 13}}, 1.5, glyph::shopRed());
                            c.polyline({{5, 9}, {13, 9}}, 1.5, glyph::shopRed());
                        }});
    // The spelling is the file's name, and so is that of the next entry. Correcting it here alone
    // would change which file is written.
    pictures.push_back({AppPictures::fileNameFor("cancle"), 20, 20, 2,
                        [](Canvas& c) { glyph::cross(c, 0, 0, 20, 2, Rgba::grey(120)); }});
    pictures.push_back({AppPictures::fileNameFor("ture"), 20, 20, 2,
                        [](Canvas& c) { glyph::check(c, 0, 0, 20, 2, glyph::shopRed()); }});
    // The prescription card's default marker: a red ticked disc, or an empty grey ring.
    pictures.push_back({AppPictures::fileNameFor("btn_optometry_default_select"), 20, 20, 2, [](Canvas& c) {
                            // The disc is a little smaller than the 20 point canvas, and the
                            // tick's 12 point box starts at 4 to share its centre.
                            c.circle(10, 10, 9, glyph::shopRed());
                            glyph::check(c, 4, 4, 12, 1.6, Rgba::white());
                        }});
    // Same canvas and centre as the ticked disc, and nearly the same radius, so the marker keeps
    // its place when the choice changes.
    pictures.push_back({AppPictures::fileNameFor("btn_optometry_default_not_select"), 20, 20, 2,
                        [](Canvas& c) { c.strokeCircle(10, 10, 8.5, 1.2, Rgba::grey(170)); }});
}

void addProductPageIcons(std::vector<Picture>& pictures) {
    addIcon(pictures, "productShare.png", 22, glyph::share, kIconGrey);
    addIcon(pictures, "detailCart.png", 22, glyph::cart, kIconGrey);
    // The cart button once something has flown into it.
    addIcon(pictures, "detailCartSelect.png", 22, glyph::cart, glyph::shopRed());
    // The bottom bar's customer-service and telephone buttons.
    addIcon(pictures, "IMsrevice.png", 22, glyph::bubble, kIconGrey);
    pictures.push_back({AppPictures::fileNameFor("callService.png"), 22, 22, 2, [](Canvas& c) {
                            // A handset: two ear pieces joined by a curved grip.
                            c.polyline({{5, 4}, {3.5, 8}, {4, 13}, {7, 17}, {12, 19.5}, {17, 19}}, 2.4, kIconGrey);
                            // The ear pieces are painted over the two ends of the grip: its first
                            // point (5, 4) lies in this one and its last (17, 19) in the next,
                            // which hides the stroke's ends.
                            c.roundedRect(3, 2, 6, 5, 1.5, kIconGrey);
                            c.roundedRect(14, 15.5, 6, 5, 1.5, kIconGrey);
                        }});
    // Returns the drawing for either state. `unread` is copied into the inner lambda because the
    // outer call is over when the picture is drawn.
    auto dots = [](bool unread) {
        return [unread](Canvas& c) {
            // The centres are at 5, 11 and 17, evenly placed about the middle of the 22 point
            // canvas.
            for (int i = 0; i < 3; ++i) c.circle(5 + 6 * i, 11, 2, kIconGrey);
            // A radius of 3 around (19, 3) just touches the top and right edges of the canvas; a
            // larger mark would be cut off.
            if (unread) c.circle(19, 3, 3, Rgba::hex("#fd6262"));
        };
    };
    pictures.push_back({AppPictures::fileNameFor("moreNone.png"), 22, 22, 2, dots(false)});
    pictures.push_back({AppPictures::fileNameFor("morehas.png"), 22, 22, 2, dots(true)});
    // The drop-down menu's bubble: its size sets the menu's size (three rows of 44 under a 6-point arrow).
    pictures.push_back({AppPictures::fileNameFor("moreBg.png"), 130, 138, 2, [](Canvas& c) {
                            // The arrow's base goes down to 6.5 while the box begins at 6. The
                            // half point of overlap avoids a seam between the two shapes.
                            c.polygon({{104, 6.5}, {112, 0}, {120, 6.5}}, Rgba::grey(40));
                            // 6 points of arrow and 132 of box make up the canvas height of 138,
                            // so another row means adding 44 to both the canvas and this height.
                            c.roundedRect(0, 6, 130, 132, 5, Rgba::grey(40));
                        }});
    addIcon(pictures, "messageNone", 20, glyph::bubble, Rgba::white());
    // The same white bubble as messageNone, with the red mark added through the last argument, so
    // the two can be exchanged in place.
    addIcon(pictures, "messagehas", 20, glyph::bubble, Rgba::white(), true);
    addIcon(pictures, "similarityIcon", 20, glyph::twoFrames, Rgba::white());
    addIcon(pictures, "historyIcon", 20, glyph::clock, Rgba::white());
    pictures.push_back({AppPictures::fileNameFor("serviceRightSign.png"), 12, 12, 2, [](Canvas& c) {
                            c.circle(6, 6, 6, glyph::shopLightRed());
                            glyph::check(c, 1, 1, 10, 1.5, Rgba::white());
                        }});
    pictures.push_back({AppPictures::fileNameFor("lensSelect.png"), 16, 16, 2, [](Canvas& c) {
                            c.circle(8, 8, 8, glyph::shopRed());
                            glyph::check(c, 2, 2, 12, 1.8, Rgba::white());
                        }});
    // The grey and the red star have the same centre and radius, so a row of them does not shift
    // as stars change colour.
    pictures.push_back({AppPictures::fileNameFor("star.png"), 18, 18, 2,
                        [](Canvas& c) { glyph::star(c, 9, 9, 8.5, Rgba::grey(215)); }});
    pictures.push_back({AppPictures::fileNameFor("startSelect.png"), 18, 18, 2,
                        [](Canvas& c) { glyph::star(c, 9, 9, 8.5, Rgba::rgb(253, 98, 98)); }});
    pictures.push_back({AppPictures::fileNameFor("cancleImage.png"), 14, 14, 2,
                        [](Canvas& c) { glyph::cross(c, 0, 0, 14, 1.6, Rgba::rgb(56, 49, 49)); }});
    pictures.push_back({AppPictures::fileNameFor("doneImage.png"), 14, 14, 2,
                        [](Canvas& c) { glyph::check(c, 0, 0, 14, 1.8, Rgba::white()); }});
    pictures.push_back({AppPictures::fileNameFor("pullUp.png"), 12, 12, 2, [](Canvas& c) {
                            c.polyline({{2, 8}, {6, 4}, {10, 8}}, 1.5, Rgba::grey(189));
                        }});
    // The two arrows fill the same box and differ only in direction and colour, grey for this one
    // and red for the other.
    pictures.push_back({AppPictures::fileNameFor("thicknessUp"), 8, 10, 2,
                        [](Canvas& c) { glyph::triangle(c, 0.5, 2, 7, 6, true, Rgba::grey(120)); }});
    pictures.push_back({AppPictures::fileNameFor("thicknessDown"), 8, 10, 2,
                        [](Canvas& c) { glyph::triangle(c, 0.5, 2, 7, 6, false, glyph::shopRed()); }});
}

// The app's mark, the shop's red square with a pair of round glasses, filling a square of `side` points at (x, y):
// the logo of its pages and the icon of its desktop entry.
void drawAppMark(Canvas& c, double x, double y, double side) {
    // The corner radius grows with the side, so the mark keeps its shape at every size: 12 for a
    // side of 60.
    c.roundedRect(x, y, side, side, side / 5, glyph::shopRed());
    // At a side of 60 the glasses are 44 wide. Multiplying before dividing by 60 keeps the
    // fraction exact in meaning for other sides: a side of 30 gives 22.
    glyph::glasses(c, x + side / 2, y + side / 2, side * 44 / 60, FrameShape::Round, Rgba::white(),
                   Rgba::grey(255, 0.25));
}

} // namespace

std::string AppPictures::fileNameFor(std::string_view requestedName) {
    std::string name(requestedName);
    for (std::string_view extension : {".png", ".jpg"}) {
        // The size test leaves a name that is nothing but an extension as it is, so the stem is
        // not emptied here.
        if (name.size() > extension.size() && name.ends_with(extension)) {
            name.resize(name.size() - extension.size());
            // Stops after one extension: "a.jpg.png" loses .png and keeps .jpg.
            break;
        }
    }
    if (name.ends_with("@2x")) name.resize(name.size() - 3);
    return name + "@2x.png";
}

// The user centre, address book and voucher pictures.
void addMinePictures(std::vector<Picture>& pictures) {
    // This function and the add functions after it stand outside the unnamed namespace, so they
    // have external linkage and their names must stay unique within imagegen.
    const Rgba gold = Rgba::rgb(180, 149, 103);
    const Rgba red = Rgba::hex("#fd6262");
    // Adds a 20 point disc with a white glyph. `pictures` can be held by reference because
    // roundIcon is used only during this function, while the drawing copies the colour and the
    // function pointer. The 12 point glyph box starts at 4, which centres it and keeps its corners
    // inside the disc.
    auto roundIcon = [&pictures](const std::string& name, const Rgba& fill, GlyphDrawing drawing) {
        pictures.push_back({AppPictures::fileNameFor(name), 20, 20, 2, [=](Canvas& c) {
                                c.circle(10, 10, 10, fill);
                                drawing(c, 4, 4, 12, Rgba::white());
                            }});
    };
    // glyph::star wants a centre and a radius, while a GlyphDrawing receives a corner and a side.
    // The lambda converts: (4, 4) with side 12 becomes centre (10, 10) and radius 6.
    roundIcon("mine_promotion_code_item", red, [](Canvas& c, double x, double y, double size, const Rgba& color) {
        glyph::star(c, x + size / 2, y + size / 2, size / 2, color);
    });
    roundIcon("mine_share_gift_item", Rgba::rgb(255, 152, 0), glyph::share);
    roundIcon("mine_invite_code_item", Rgba::rgb(76, 175, 80), glyph::person);
    roundIcon("mine_flow_item", Rgba::rgb(33, 150, 243), glyph::clock);
    roundIcon("mine_optometry", gold, glyph::twoFrames);
    roundIcon("mine_location", Rgba::rgb(0, 150, 136), glyph::house);
    roundIcon("mine_feedback_item", Rgba::rgb(121, 85, 72), glyph::bubble);
    // The four order icons share one size and grey so that they look alike in a row.
    addIcon(pictures, "mine_order_payment", 26, glyph::bag, Rgba::grey(90));
    addIcon(pictures, "mine_order_receiving", 26, glyph::cart, Rgba::grey(90));
    addIcon(pictures, "mine_order_comment", 26, glyph::bubble, Rgba::grey(90));
    addIcon(pictures, "mine_order_repair", 26, glyph::share, Rgba::grey(90));
    addIcon(pictures, "mine_setting_icon", 22, glyph::clock, Rgba::grey(90));
    pictures.push_back({AppPictures::fileNameFor("mine_arrow"), 8, 14, 2, [](Canvas& c) {
                            c.polyline({{1, 1}, {7, 7}, {1, 13}}, 1.5, Rgba::grey(180));
                        }});
    // `gold` is a local, so the drawing carries its own copy.
    pictures.push_back({AppPictures::fileNameFor("user_login_header"), 64, 64, 2, [gold](Canvas& c) {
                            c.circle(32, 32, 32, gold);
                            glyph::person(c, 12, 12, 40, Rgba::white());
                        }});
    pictures.push_back({AppPictures::fileNameFor("mall_try_selected"), 16, 16, 2, [red](Canvas& c) {
                            c.circle(8, 8, 8, red);
                            glyph::check(c, 3, 3, 10, 1.8, Rgba::white());
                        }});
    // The ring is slightly smaller than the full disc of the selected picture and has the same
    // centre, so toggling does not move the mark.
    pictures.push_back({AppPictures::fileNameFor("mall_try_unselected"), 16, 16, 2, [](Canvas& c) {
                            c.strokeCircle(8, 8, 7.2, 1.2, Rgba::grey(190));
                        }});
    // The try-on control's glasses, grey at rest and red while it is in use.
    for (const auto& [name, colour] : {std::pair<const char*, Rgba>{"mall_try_glass", Rgba::grey(90)},
                                       std::pair<const char*, Rgba>{"mall_try_glass_selected", red}}) {
        // Captured by a copy of its own: clang 14 does not capture structured bindings.
        pictures.push_back({AppPictures::fileNameFor(name), 22, 12, 2, [colour = colour](Canvas& c) {
                                // The glasses are 21 wide in a 22 point canvas, so a larger size
                                // would run into the sides.
                                glyph::glasses(c, 11, 6, 21, FrameShape::Round, colour, Rgba::white());
                            }});
    }
    // The sold-out overlay's cup, white on the overlay's dark veil.
    pictures.push_back({AppPictures::fileNameFor("coffee1"), 30, 26, 2, [](Canvas& c) {
                            c.strokeRoundedRect(4, 8, 18, 16, 3, 2, Rgba::white());
                            // The handle is a full ring centred just outside the cup's right edge
                            // at x = 22, so it crosses that edge and looks attached.
                            c.strokeCircle(23, 15, 4, 2, Rgba::white());
                            c.polyline({{9, 2}, {11, 5}, {9, 7}}, 1.5, Rgba::white());
                            // The second wisp of steam is the first one moved 6 points to the
                            // right.
                            c.polyline({{15, 2}, {17, 5}, {15, 7}}, 1.5, Rgba::white());
                        }});
    // Adds a voucher background of the given width and a fixed height of 84. The name is used at
    // once, while the width and both colours are copied for the later drawing.
    auto coupon = [&pictures](const std::string& name, double width, const Rgba& body, const Rgba& edge) {
        pictures.push_back({AppPictures::fileNameFor(name), width, 84, 2, [=](Canvas& c) {
                                c.roundedRect(0, 0, width, 84, 6, body);
                                // The strip is a plain rectangle as wide as the corner radius, so
                                // it covers the rounded corners on the left and makes that side
                                // square.
                                c.rect(0, 0, 6, 84, edge);
                                // Seven notches, at y = 8, 20 and so on to 80. They are painted,
                                // not cut out, in grey 240, so they pass for holes only on a page
                                // of that grey.
                                for (double y = 8; y < 84; y += 12) c.circle(width - 1, y, 3, Rgba::grey(240));
                            }});
    };
    // The long and the short voucher differ only in width; the used and the invalid one keep the
    // long width and change to greys.
    coupon("mine_promotion_code_active_long_bg", 345, Rgba::rgb(255, 241, 238), red);
    coupon("mine_promotion_code_active_short_bg", 310, Rgba::rgb(255, 241, 238), red);
    coupon("mine_promotion_code_used_bg", 345, Rgba::grey(228), Rgba::grey(170));
    coupon("mine_promotion_code_invalid_bg", 345, Rgba::grey(236), Rgba::grey(200));
}

// The sign-in screen's WeChat bar, the share sheet's two targets and the traffic reward popup's banner.
void addSignInPictures(std::vector<Picture>& pictures) {
    const Rgba chatGreen = Rgba::rgb(26, 173, 25);
    pictures.push_back({AppPictures::fileNameFor("wechatSmall.png"), 24, 24, 2, [chatGreen](Canvas& c) {
                            c.roundedRect(0, 0, 24, 24, 5, chatGreen);
                            glyph::bubble(c, 4, 4, 16, Rgba::white());
                        }});
    pictures.push_back({AppPictures::fileNameFor("KVRwexin.png"), 50, 50, 2, [chatGreen](Canvas& c) {
                            // A radius of 24 on a 50 point canvas leaves a point free all round,
                            // and the bubble's 28 point box starts at 11 to share the centre.
                            c.circle(25, 25, 24, chatGreen);
                            glyph::bubble(c, 11, 11, 28, Rgba::white());
                        }});
    pictures.push_back({AppPictures::fileNameFor("KVRCircle.png"), 50, 50, 2, [](Canvas& c) {
                            c.circle(25, 25, 24, Rgba::grey(245));
                            c.strokeCircle(25, 25, 15, 6, Rgba::rgb(242, 156, 31));
                            c.strokeCircle(25, 25, 8, 5, Rgba::rgb(58, 145, 226));
                            c.circle(25, 25, 3, Rgba::rgb(26, 173, 25));
                        }});
    // Only the red bar is drawn, without any text. Half the height, 18.5, makes its ends round.
    pictures.push_back({AppPictures::fileNameFor("flow_get_logo"), 250, 37, 2, [](Canvas& c) {
                            c.roundedRect(0, 0, 250, 37, 18.5, glyph::shopRed());
                        }});
}

// The order screens: the parcel timeline's dots, the share-for-data button and the empty list.
void addOrderPictures(std::vector<Picture>& pictures) {
    pictures.push_back({AppPictures::fileNameFor("express_circle_red"), 12, 12, 2, [](Canvas& c) {
                            // The pale halo goes first and the solid dot over it. The dot's radius
                            // of 4 and its centre match the grey picture, so the dots of a
                            // timeline line up whichever is shown.
                            c.circle(6, 6, 6, Rgba::hex("#fd6262", 0.3));
                            c.circle(6, 6, 4, glyph::shopRed());
                        }});
    pictures.push_back({AppPictures::fileNameFor("express_circle_grey"), 12, 12, 2,
                        [](Canvas& c) { c.circle(6, 6, 4, Rgba::grey(200)); }});
    pictures.push_back({AppPictures::fileNameFor("waitRecevied"), 18, 18, 2, [](Canvas& c) {
                            c.roundedRect(1, 5, 16, 12, 2, Rgba::rgb(254, 120, 75));
                            // The lid is narrower than the box and reaches one point into it (down
                            // to 6, where the box starts at 5), so no gap shows between them.
                            c.roundedRect(3, 1, 12, 5, 2, Rgba::rgb(254, 160, 120));
                        }});
    pictures.push_back({AppPictures::fileNameFor("couponNone"), 80, 80, 2, [](Canvas& c) {
                            c.circle(40, 40, 38, Rgba::grey(240));
                            glyph::glasses(c, 40, 40, 48, FrameShape::Round, Rgba::grey(205), Rgba::grey(240));
                        }});
}

// The review and after-sales screens: the history button of their top bar, the photo grid's add face, the empty
// review list, the service button's headset and the picture shared for a purchase.
void addReviewPictures(std::vector<Picture>& pictures) {
    addIcon(pictures, "historyBtn.png", 22, glyph::clock, kIconGrey);
    pictures.push_back({AppPictures::fileNameFor("AlbumAddBtn"), 90, 90, 2, [](Canvas& c) {
                            // The white ground fills the corners too, before the border is stroked
                            // one point inside the edge.
                            c.rect(0, 0, 90, 90, Rgba::white());
                            c.strokeRoundedRect(1, 1, 88, 88, 2, 1.5, Rgba::grey(200));
                            // This stroke and the next cross at (45, 45), the middle of the tile,
                            // with arms of 18 points.
                            c.polyline({{45, 27}, {45, 63}}, 3, Rgba::grey(190));
                            c.polyline({{27, 45}, {63, 45}}, 3, Rgba::grey(190));
                        }});
    pictures.push_back({AppPictures::fileNameFor("commentless"), 80, 80, 2, [](Canvas& c) {
                            c.circle(40, 40, 38, Rgba::grey(240));
                            glyph::bubble(c, 18, 18, 44, Rgba::grey(205));
                        }});
    pictures.push_back({AppPictures::fileNameFor("AfterService"), 18, 18, 2, [](Canvas& c) {
                            // Defined inside the drawing, so nothing needs to be captured.
                            const Rgba orange = Rgba::rgb(254, 120, 75);
                            // The headband is symmetric about x = 9 and ends at (3, 11) and (15,
                            // 11); the two ear pads drawn next cover both ends.
                            c.polyline({{3, 11}, {3, 8}, {5, 3.5}, {9, 2}, {13, 3.5}, {15, 8}, {15, 11}}, 1.6, orange);
                            c.roundedRect(1.5, 9.5, 4, 6, 1.5, orange);
                            c.roundedRect(12.5, 9.5, 4, 6, 1.5, orange);
                        }});
    pictures.push_back({AppPictures::fileNameFor("share_order.jpg"), 100, 100, 2, [](Canvas& c) {
                            c.rect(0, 0, 100, 100, Rgba::hex("#fff1ec"));
                            glyph::glasses(c, 50, 42, 70, FrameShape::Round, glyph::shopRed(), Rgba::hex("#d9ecf7", 0.9));
                            c.text("Kelvora", 50, 78, 14, glyph::shopRed(), true);
                        }});
}

// The home tab's top bar, section titles and service strip.
void addHomePictures(std::vector<Picture>& pictures) {
    // White on nothing, like the message icon next to it, so both rely on a coloured bar behind
    // them.
    addIcon(pictures, "homeFilter", 20, glyph::funnel, Rgba::white());
    addIcon(pictures, "homeMessage", 20, glyph::bubble, Rgba::white());
    pictures.push_back({AppPictures::fileNameFor("homeSearch"), 16, 16, 2, [](Canvas& c) {
                            c.strokeCircle(6.5, 6.5, 5, 1.6, Rgba::grey(150));
                            // The handle starts where the ring ends on the diagonal: 6.5 + 5 ×
                            // 0.707 is about 10.04, so a different ring radius means moving this
                            // start as well.
                            c.polyline({{10.2, 10.2}, {14.5, 14.5}}, 1.8, Rgba::grey(150));
                        }});
    // A radius of 2 on a bar 4 wide rounds both of its ends fully.
    pictures.push_back({AppPictures::fileNameFor("homeTittleBar"), 4, 16, 2,
                        [](Canvas& c) { c.roundedRect(0, 0, 4, 16, 2, Rgba::rgb(221, 39, 39)); }});
    pictures.push_back({AppPictures::fileNameFor("homeMore"), 8, 12, 2, [](Canvas& c) {
                            c.polyline({{2, 1.5}, {6.5, 6}, {2, 10.5}}, 1.4, Rgba::grey(134));
                        }});
    pictures.push_back({AppPictures::fileNameFor("homeService"), 14, 14, 2, [](Canvas& c) {
                            c.circle(7, 7, 7, glyph::shopRed());
                            glyph::check(c, 2.5, 2.5, 9, 1.4, Rgba::white());
                        }});
}

// The coupon centre's card and taken mark, the offer list's placeholder and the theme share thumbnail.
void addPromotionPictures(std::vector<Picture>& pictures) {
    // The card: the amount over the red validity strip on the left, and the whole height of the right end kept
    // plain for the upright "立即领取" the cell lays over it (40 × 80 points at 320, 52 wide at 414).
    pictures.push_back({AppPictures::fileNameFor("couponCellBg"), 290, 90, 2, [](Canvas& c) {
                            c.roundedRect(0, 0, 290, 90, 6, Rgba::rgb(255, 241, 236));
                            c.roundedRect(0, 65, 250, 25, 6, Rgba::rgb(248, 100, 101));
                            // Squares off the strip's two upper corners, so it meets the card in a
                            // straight line while its lower left corner stays round like the
                            // card's.
                            c.rect(0, 65, 250, 12, Rgba::rgb(248, 100, 101));
                            // Comes after the strip on purpose: the strip runs on to x = 250 and
                            // this end begins at 238, so it hides the strip's right corners.
                            c.roundedRect(238, 0, 52, 90, 6, Rgba::rgb(255, 231, 222));
                            // Squares the left corners of the right end, where it borders on the
                            // rest of the card; the corners at the card's edge stay round.
                            c.rect(238, 0, 10, 90, Rgba::rgb(255, 231, 222));
                            // Eleven dashes, 4 high and 4 apart, from y = 3 to y = 83, just left
                            // of the right end: the line along which the card would tear.
                            for (double y = 3; y < 90; y += 8) c.rect(237, y, 1, 4, Rgba::rgb(248, 180, 170));
                        }});
    // The taken mark: a seal stamped on the card's top band, above the description line it must not hide (which
    // starts 36 points down the card).
    pictures.push_back({AppPictures::fileNameFor("couponCellSelect"), 56, 30, 2, [](Canvas& c) {
                            // Frame and text are both slightly transparent, so the card shows
                            // through the seal.
                            c.strokeRoundedRect(1.5, 1.5, 53, 27, 6, 2, Rgba::rgb(248, 100, 101, 0.8));
                            c.text("已领取", 28, 15, 13, Rgba::rgb(248, 100, 101, 0.8), true);
                        }});
    pictures.push_back({AppPictures::fileNameFor("tlChangetwo"), 100, 100, 2, [](Canvas& c) {
                            c.fill(Rgba::grey(240));
                            // The second colour equals the background, so the lenses blend into
                            // it.
                            glyph::glasses(c, 50, 50, 60, FrameShape::Round, Rgba::grey(205), Rgba::grey(240));
                        }});
    pictures.push_back({AppPictures::fileNameFor("share_theme"), 100, 100, 2, [](Canvas& c) {
                            c.fill(glyph::shopRed());
                            glyph::glasses(c, 50, 50, 64, FrameShape::Round, Rgba::white(), glyph::shopRed());
                        }});
}

// The profile side: the settings rows' icons, the Mine tab's shares row and the profile's avatar placeholder.
void addProfilePictures(std::vector<Picture>& pictures) {
    // The same disc and glyph layout as the lambda of this name in addMinePictures. They are
    // separate copies, so a change of size has to be made in both to keep the icons alike.
    auto roundIcon = [&pictures](const std::string& name, const Rgba& fill, GlyphDrawing drawing) {
        pictures.push_back({AppPictures::fileNameFor(name), 20, 20, 2, [=](Canvas& c) {
                                c.circle(10, 10, 10, fill);
                                drawing(c, 4, 4, 12, Rgba::white());
                            }});
    };
    roundIcon("mine_my_share_item", Rgba::rgb(233, 30, 99), glyph::share);
    roundIcon("mine_contractUs_item", Rgba::rgb(0, 150, 136), glyph::bubble);
    // A letter serves as the glyph here. The text is placed by its middle, so the corner and side
    // become (10, 10).
    roundIcon("mine_about_item", Rgba::rgb(33, 150, 243), [](Canvas& c, double x, double y, double size, const Rgba& color) {
        c.text("i", x + size / 2, y + size / 2, size, color, true);
    });
    roundIcon("mine_clear_cache_item", Rgba::rgb(255, 152, 0),
              [](Canvas& c, double x, double y, double size, const Rgba& color) {
                  // The cross is drawn at 70 per cent of the box with 15 per cent free on each
                  // side: from (5.8, 5.8) with a side of 8.4, still centred at (10, 10).
                  glyph::cross(c, x + size * 0.15, y + size * 0.15, size * 0.7, 1.6, color);
              });
    pictures.push_back({AppPictures::fileNameFor("user_info_default_avatar"), 60, 60, 2, [](Canvas& c) {
                            c.circle(30, 30, 30, Rgba::grey(215));
                            glyph::person(c, 12, 12, 36, Rgba::white());
                        }});
}

// The older price-tier home: logo, filter icon (plain and with choices made), search and tips marks, and the
// drop-down filter's gender marks and confirm tick.
void addLegacyHomePictures(std::vector<Picture>& pictures) {
    const Rgba legacyRed = Rgba::hex("#fd6262");
    pictures.push_back({AppPictures::fileNameFor("home_logo"), 160, 30, 2, [legacyRed](Canvas& c) {
                            // The second colour has zero alpha, so whatever lies behind the logo
                            // shows through the lenses.
                            glyph::glasses(c, 18, 15, 30, FrameShape::Round, legacyRed, Rgba::grey(255, 0));
                            c.text("Kelvora", 80, 15, 20, legacyRed, true);
                        }});
    // The filter icon and its version with choices made differ only in colour, so one can replace
    // the other in place.
    addIcon(pictures, "home_filter", 22, glyph::funnel, Rgba::grey(100));
    addIcon(pictures, "home_filter_already", 22, glyph::funnel, legacyRed);
    pictures.push_back({AppPictures::fileNameFor("home_search"), 14, 14, 2, [](Canvas& c) {
                            c.strokeCircle(6, 6, 4.5, 1.4, Rgba::grey(134));
                            c.polyline({{9.3, 9.3}, {13, 13}}, 1.6, Rgba::grey(134));
                        }});
    pictures.push_back({AppPictures::fileNameFor("home_tips"), 14, 14, 2, [](Canvas& c) {
                            c.strokeCircle(7, 7, 6, 1.2, Rgba::grey(134));
                            c.text("?", 7, 7.2, 9, Rgba::grey(134), true);
                        }});
    // The vector is a temporary, but the range-based for keeps it alive for the whole loop.
    for (const auto& [name, mark, color] : std::vector<std::tuple<const char*, const char*, Rgba>>{
             {"filter_male_gray", "\u2642", Rgba::grey(134)},
             {"filter_male_red", "\u2642", legacyRed},
             {"filter_female_gray", "\u2640", Rgba::grey(134)},
             {"filter_female_red", "\u2640", legacyRed}}) {
        // Copies of the mark and the colour go into the drawing, since the loop's tuples are gone
        // when it runs. The mark is only a pointer, which stays valid because it points to a
        // string literal.
        pictures.push_back({AppPictures::fileNameFor(name), 14, 14, 2,
                            [mark = mark, color = color](Canvas& c) { c.text(mark, 7, 7, 12, color, true); }});
    }
    pictures.push_back({AppPictures::fileNameFor("filter_check"), 14, 14, 2,
                        [](Canvas& c) { glyph::check(c, 1.5, 1.5, 11, 1.6, Rgba::white()); }});
}

// The in-app web page's top bar and the picture its share sends.
void addWebPagePictures(std::vector<Picture>& pictures) {
    pictures.push_back({AppPictures::fileNameFor("webpageBack"), 12, 21, 2,
                        [](Canvas& c) { glyph::chevronLeft(c, 1, 1, 10, 19, 2.2, kIconGrey); }});
    addIcon(pictures, "webpageShare", 22, glyph::share, kIconGrey);
    // The side passed to drawAppMark equals the canvas size, so the red square reaches the
    // picture's edges, unlike in the desktop icons.
    pictures.push_back({AppPictures::fileNameFor("logo"), 60, 60, 2, [](Canvas& c) { drawAppMark(c, 0, 0, 60); }});
    // The bundled about and contact pages.
    pictures.push_back({AppPictures::fileNameFor("about_store"), 345, 160, 2, [](Canvas& c) {
                            // The gradient covers the whole picture and serves as the ground for
                            // the shop front drawn over it.
                            c.verticalGradient(0, 0, 345, 160, Rgba::hex("#fd6262"), Rgba::hex("#c62424"));
                            c.rect(40, 60, 265, 90, Rgba::white());
                            // The sign runs from 44 to 62 and overlaps the wall, which starts at
                            // 60, by two points. Its middle is at 53, where the text goes.
                            c.rect(40, 44, 265, 18, Rgba::grey(60));
                            c.text("Kelvora 眼镜", 172, 53, 12, Rgba::white(), true);
                            glyph::glasses(c, 172, 105, 120, FrameShape::Round, glyph::shopRed(), Rgba::hex("#d9ecf7", 0.7));
                        }});
    addIcon(pictures, "contact_service", 44, glyph::bubble, glyph::shopRed());
}

// Gathers the pictures into one list, in the order of these calls. Nothing here checks for
// repeated names, so each new entry needs a file name of its own. The desktop icons are not
// included.
std::vector<Picture> AppPictures::all() {
    std::vector<Picture> pictures;
    addTabIcons(pictures);
    addGuides(pictures);
    addNavigation(pictures);
    addKitIcons(pictures);
    addProductPageIcons(pictures);
    addMinePictures(pictures);
    addProfilePictures(pictures);
    addSignInPictures(pictures);
    addOrderPictures(pictures);
    addReviewPictures(pictures);
    addHomePictures(pictures);
    addPromotionPictures(pictures);
    addLegacyHomePictures(pictures);
    // This call and the similar ones below append the pictures of other generators to the same
    // list.
    ChatScreenPictures::addScreenPictures(pictures);
    RewardPictures::addAppPictures(pictures);
    addWebPagePictures(pictures);
    ChatPictures::addRowPictures(pictures);
    ToolbarPictures::addAppPictures(pictures);
    return pictures;
}

// Makes one picture for each size in kDesktopIconSizes. The scale is 1 and the names carry no @2x,
// because every size is drawn as a picture of its own.
std::vector<Picture> AppPictures::desktopIcons() {
    std::vector<Picture> icons;
    for (const int size : kDesktopIconSizes) {
        // Icon themes draw their applications' marks a little inside the square.
        icons.push_back({desktopIconFileName(size), double(size), double(size), 1, [size](Canvas& c) {
                             // Dividing by 16.0 keeps the fraction: 24 gives 1.5, where
                             // whole-number division would give 1. At 48 the margin is 3 and the
                             // mark 42 wide.
                             const double margin = size / 16.0;
                             drawAppMark(c, margin, margin, size - 2 * margin);
                         }});
    }
    return icons;
}

// The one place that forms these names, used by desktopIcons as well; a size of 48 gives a name
// ending in "-48.png".
std::string AppPictures::desktopIconFileName(int size) { return "kelvora-" + std::to_string(size) + ".png"; }

} // namespace imagegen
