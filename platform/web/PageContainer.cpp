/*
 * Answers the layout engine's questions about fonts, text widths, pictures, style sheets and the
 * viewport, and turns its drawing calls into PageCanvas calls. Text is not drawn at once:
 * draw_text gathers neighbouring words in run_, and flushText sends them on before other drawing,
 * a clip change or the end of the pass, so the painting order holds. Clips go to the canvas given
 * to beginDrawing, so they work only between beginDrawing and endDrawing. Addresses of pictures,
 * sheets and frames pass through resourceURL, which decides whether this page may load them,
 * before Resources is asked.
 */
#include "platform/web/PageContainer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/base/Utf16Text.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextMetrics.h"
#include "platform/web/FrameElement.h"
#include "platform/web/PageURL.h"

namespace web {

namespace {

constexpr int kDefaultFontSize = 16;
// Bold from CSS weight 600 up, as the toolkit's fonts have only regular and bold.
constexpr int kBoldWeight = 600;
// A background picture is tiled at most this many times; a page asking for more gets it drawn once.
constexpr int kMaxBackgroundTiles = 256;

// The engine's alpha runs from 0 to 255 and the toolkit's from 0 to 1, so 51 becomes 0.2.
ui::Color pageColor(const litehtml::web_color& color) {
    return ui::Color::fromRGB255(color.red, color.green, color.blue, color.alpha / 255.0);
}

ui::Rect pageRect(const litehtml::position& pos) {
    return {double(pos.x), double(pos.y), double(pos.width), double(pos.height)};
}

// Takes the horizontal radius of each corner alone, as CornerRadii holds one number per corner: a
// corner of 10 by 20 is drawn with radius 10.
CornerRadii pageRadii(const litehtml::border_radiuses& radii) {
    return {double(radii.top_left_x), double(radii.top_right_x), double(radii.bottom_right_x),
            double(radii.bottom_left_x)};
}

// The drawing context is the PageCanvas pointer that PageDocument::draw casts to an integer.
// Callers check it for zero first, since a reference must not be made from a null pointer.
PageCanvas& canvasOf(litehtml::uint_ptr hdc) { return *reinterpret_cast<PageCanvas*>(hdc); }

// The code point at `text[i]` (clean UTF-8) and its length in bytes.
std::pair<std::uint32_t, std::size_t> codePointAt(std::string_view text, std::size_t i) {
    // The first byte tells the length, and its remaining low bits start the code. For "é" (C3 A9)
    // the length is 2, the mask is 0x1F, C3 leaves 3, and 3 shifted by 6 joined with 0x29 gives
    // U+00E9.
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // A character cut off by the end of the text is shortened rather than read past it. The length
    // stays at least 1, so split_text, which steps by it, moves forward each time.
    length = std::min(length, text.size() - i);
    std::uint32_t code = lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    return {code, length};
}

// Scripts written without spaces between words: a line may break between any two of their characters.
bool breaksAnywhere(std::uint32_t code) {
    // The ranges take in kana and CJK punctuation besides the ideographs: the full stop U+3002
    // falls in the first range and so becomes a word of its own.
    return (code >= 0x2E80 && code <= 0x9FFF) || (code >= 0xAC00 && code <= 0xD7AF) ||
           (code >= 0xF900 && code <= 0xFAFF) || (code >= 0xFE30 && code <= 0xFE4F) ||
           (code >= 0xFF00 && code <= 0xFFEF) || (code >= 0x20000 && code <= 0x2FFFF);
}

// A no-break space (U+00A0) is not among these, so it stays inside a word and holds its two sides
// on one line.
bool isBlank(std::uint32_t code) { return code == ' ' || code == '\t' || code == '\n' || code == '\r' || code == '\f'; }

// Works on bytes and changes ASCII letters only. The bytes of a longer UTF-8 character are left
// alone but still count as the start of their word, so "élan vital" becomes "élan Vital".
void capitalizeWords(std::string& text) {
    bool atStart = true;
    for (char& c : text) {
        if (c == ' ' || c == '\t' || c == '\n') {
            atStart = true;
        } else {
            if (atStart && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            atStart = false;
        }
    }
}

} // namespace

// pageURL_ is declared before baseURL_, so the address is copied before it is moved from. Both are
// equal until set_base_url changes the second. Resources is only stored here, because
// PageDocument::Impl passes itself while it is still being constructed.
PageContainer::PageContainer(std::string url, Resources& resources, Viewport viewport)
    : pageURL_(url), baseURL_(std::move(url)), resources_(resources), viewport_(viewport) {}

// Resolves against the caller's base (a style sheet's address, for instance) or, without one, the
// page's base. Permission is judged against pageURL_ whatever the base was, so neither a <base>
// nor a sheet widens what the page reaches. An empty, unresolvable or refused reference gives
// nullopt, which the callers treat as having no resource.
std::optional<std::string> PageContainer::resourceURL(const std::string& reference, const char* baseURL) const {
    if (reference.empty()) return std::nullopt;
    const std::string base = baseURL && *baseURL ? std::string(baseURL) : baseURL_;
    auto url = PageURL::resolve(base, reference);
    if (!url || !PageURL::mayLoad(pageURL_, *url)) return std::nullopt;
    return url;
}

// A handle is the address of an entry in fonts_, as given out by create_font; zero becomes a null
// pointer, which the callers check for.
const PageFont* PageContainer::font(litehtml::uint_ptr handle) const {
    return reinterpret_cast<const PageFont*>(handle);
}

// The face name is ignored: pages get the toolkit's system font in regular or bold, and italic and
// the decorations are carried along for the canvas to draw.
litehtml::uint_ptr PageContainer::create_font(const litehtml::tchar_t*, int size, int weight,
                                              litehtml::font_style italic, unsigned int decoration,
                                              litehtml::font_metrics* fm) {
    const int points = std::clamp(size, 1, 400);
    PageFont pageFont;
    pageFont.font = weight >= kBoldWeight ? ui::Font::boldSystemFont(points) : ui::Font::systemFont(points);
    pageFont.italic = italic == litehtml::fontStyleItalic;
    pageFont.underline = (decoration & litehtml::font_decoration_underline) != 0;
    pageFont.lineThrough = (decoration & litehtml::font_decoration_linethrough) != 0;
    pageFont.overline = (decoration & litehtml::font_decoration_overline) != 0;
    // The line height is cut to whole points and four fifths of it go above the baseline. The
    // descent is the remainder, so that the two add up to the height even after rounding: 19 gives
    // 15 and 4.
    pageFont.height = static_cast<int>(pageFont.font.lineHeight());
    pageFont.ascent = static_cast<int>(std::lround(pageFont.height * 0.8));
    pageFont.descent = pageFont.height - pageFont.ascent;
    if (fm) {
        fm->height = pageFont.height;
        fm->ascent = pageFont.ascent;
        fm->descent = pageFont.descent;
        fm->x_height = static_cast<int>(std::lround(points * 0.5));
        // Blanks are drawn too, so that a line's words reach the canvas as one run of text.
        fm->draw_spaces = true;
    }
    // A deque does not move its elements when it grows at the end, so the addresses already handed
    // out as handles stay valid. In a vector they would dangle after a reallocation.
    fonts_.push_back(pageFont);
    return reinterpret_cast<litehtml::uint_ptr>(&fonts_.back());
}

// Fonts live as long as the container, which outlives its document.
void PageContainer::delete_font(litehtml::uint_ptr) {}

// The engine lays out in whole points, so the measured width is rounded; the upper bound keeps the
// conversion within an int.
int PageContainer::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) {
    const PageFont* pageFont = font(hFont);
    if (!text || !pageFont) return 0;
    const double width = ui::TextMetrics::width(text, pageFont->font);
    return static_cast<int>(std::clamp(std::round(width), 0.0, 1e9));
}

void PageContainer::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                              litehtml::web_color color, const litehtml::position& pos) {
    const PageFont* pageFont = font(hFont);
    if (!text || !pageFont || !hdc) return;
    PageCanvas* canvas = &canvasOf(hdc);
    const ui::Rect box = pageRect(pos);
    const ui::Color textColor = pageColor(color);
    // Words of one line in one look join the run before them: one text to draw instead of one per word.
    if (run_ && run_->canvas == canvas && run_->font->sameLook(*pageFont) && run_->color == textColor &&
        run_->box.y() == box.y() && run_->box.height() == box.height() &&
        std::abs(run_->box.maxX() - box.x()) <= 1) {
        // A run ending at x = 40 takes in a word at 41, since rounded widths may leave a gap or
        // overlap of one point. If the run began at 10 and the word ends at 61, the joined box is
        // 51 wide.
        run_->text += text;
        run_->box = ui::Rect{run_->box.x(), run_->box.y(), box.maxX() - run_->box.x(), run_->box.height()};
        return;
    }
    // The earlier run goes out before it is replaced, both to keep the painting order and because
    // run_ holds just one.
    flushText();
    run_ = TextRun{canvas, text, box, pageFont, textColor};
}

void PageContainer::flushText() {
    if (!run_) return;
    // run_ is emptied before the canvas is called. If drawText throws, the flush in endDrawing
    // then finds nothing and does not draw the same run again.
    TextRun run = std::move(*run_);
    run_.reset();
    // A run of blanks draws nothing (unless it is underlined or struck through).
    const bool decorated = run.font->underline || run.font->lineThrough || run.font->overline;
    if (!decorated && base::trimWhitespaceAndNewlines(run.text).empty()) return;
    run.canvas->drawText(run.text, run.box, *run.font, run.color);
}

// CSS counts 96 pixels and 72 points to the inch: 12 pt is 16 px, and 10 pt is rounded to 13.
int PageContainer::pt_to_px(int pt) const { return static_cast<int>(std::lround(pt * 4.0 / 3.0)); }

int PageContainer::get_default_font_size() const { return kDefaultFontSize; }

const litehtml::tchar_t* PageContainer::get_default_font_name() const { return "sans-serif"; }

void PageContainer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) {
    if (!hdc) return;
    flushText();
    PageCanvas& canvas = canvasOf(hdc);
    const ui::Rect box = pageRect(marker.pos);
    const ui::Color color = pageColor(marker.color);
    // A marker picture that is refused or has not come yet falls through to the marker's plain
    // kind, so the item still shows one.
    if (!marker.image.empty()) {
        if (auto url = resourceURL(marker.image, marker.baseurl)) {
            if (const ui::Image* picture = resources_.picture(*url)) {
                canvas.drawPicture(*picture, box);
                return;
            }
        }
    }
    switch (marker.marker_type) {
    case litehtml::list_style_type_none: return;
    case litehtml::list_style_type_circle: canvas.strokeEllipse(box, 1, color); return;
    case litehtml::list_style_type_disc: canvas.fillEllipse(box, color); return;
    case litehtml::list_style_type_square: canvas.fillRect(box, color, {}); return;
    // Any other kind, lettered and Roman ones included, is written as a decimal number.
    default: break;
    }
    // Numbered kinds: the number and a dot, ending where the marker's box ends.
    const PageFont* pageFont = font(marker.font);
    if (!pageFont) return;
    const std::string text = std::to_string(std::max(0, marker.index)) + ".";
    const double width = ui::TextMetrics::width(text, pageFont->font);
    // Centres the line of text on the marker's box, which may be lower than the line: a box at 100
    // of height 10 with a font 20 high puts the top at 95.
    const double lineTop = box.y() + box.height() / 2 - pageFont->height / 2.0;
    canvas.drawText(text, {box.maxX() - width, lineTop, width, double(pageFont->height)}, *pageFont, color);
}

// Only reports that the picture is wanted; nothing is loaded or waited for here, and the engine's
// redraw flag is not used.
void PageContainer::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) {
    if (!src) return;
    if (auto url = resourceURL(src, baseurl)) resources_.requestPicture(*url);
}

void PageContainer::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                                   litehtml::size& sz) {
    // Zero is set first so that each early return leaves a defined size. A picture that has not
    // come yet measures 0 by 0, and the page has to be laid out again once it is there.
    sz.width = 0;
    sz.height = 0;
    if (!src) return;
    auto url = resourceURL(src, baseurl);
    if (!url) return;
    if (const ui::Image* picture = resources_.picture(*url)) {
        sz.width = static_cast<int>(std::lround(picture->size().width));
        sz.height = static_cast<int>(std::lround(picture->size().height));
    }
}

void PageContainer::drawPictureTiles(PageCanvas& canvas, const ui::Image& picture,
                                     const litehtml::background_paint& bg) {
    const double width = bg.image_size.width > 0 ? bg.image_size.width : picture.size().width;
    const double height = bg.image_size.height > 0 ? bg.image_size.height : picture.size().height;
    // Both are divisors in the tile arithmetic below.
    if (width <= 0 || height <= 0) return;
    const ui::Rect clip = pageRect(bg.clip_box);
    const double x0 = bg.position_x;
    const double y0 = bg.position_y;
    const bool repeatX = bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_x;
    const bool repeatY = bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_y;
    double startX = x0;
    double startY = y0;
    // Steps back from the picture's position by whole tiles to the last start at or before the
    // clip's left edge. With position 50, width 20 and the clip at 0 it steps back 3 tiles to -10;
    // six columns then reach past a right edge at 100. A position left of the clip moves forward
    // the same way.
    if (repeatX) startX = x0 - std::ceil((x0 - clip.x()) / width) * width;
    if (repeatY) startY = y0 - std::ceil((y0 - clip.y()) / height) * height;
    const double columns = repeatX ? std::ceil((clip.maxX() - startX) / width) : 1;
    const double rows = repeatY ? std::ceil((clip.maxY() - startY) / height) : 1;
    canvas.pushClip(clip, pageRadii(bg.border_radius));
    // Written as a negation so that a NaN count also takes the single drawing. The counts stay
    // doubles until they have passed this test, since a huge one would not fit the int of the
    // loops.
    if (!(columns >= 1 && rows >= 1 && columns * rows <= kMaxBackgroundTiles)) {
        canvas.drawPicture(picture, {x0, y0, width, height});
    } else {
        for (int row = 0; row < int(rows); ++row) {
            for (int column = 0; column < int(columns); ++column) {
                canvas.drawPicture(picture, {startX + column * width, startY + row * height, width, height});
            }
        }
    }
    canvas.popClip();
}

void PageContainer::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) {
    if (!hdc) return;
    flushText();
    PageCanvas& canvas = canvasOf(hdc);
    // The colour goes down first, so the picture lies over it, and a picture that is missing or
    // refused leaves the plain colour.
    if (bg.color.alpha > 0) canvas.fillRect(pageRect(bg.clip_box), pageColor(bg.color), pageRadii(bg.border_radius));
    if (bg.image.empty()) return;
    auto url = resourceURL(bg.image, bg.baseurl.c_str());
    if (!url) return;
    if (const ui::Image* picture = resources_.picture(*url)) drawPictureTiles(canvas, *picture, bg);
}

void PageContainer::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                                 const litehtml::position& draw_pos, bool) {
    if (!hdc || !borders.is_visible()) return;
    flushText();
    PageCanvas& canvas = canvasOf(hdc);
    const ui::Rect box = pageRect(draw_pos);
    auto visible = [](const litehtml::border& side) {
        return side.width > 0 && side.style != litehtml::border_style_none &&
               side.style != litehtml::border_style_hidden && side.color.alpha > 0;
    };
    const auto& top = borders.top;
    // Style is not compared: a dashed side and a solid one of equal width and colour still count
    // as the same and are drawn as one solid outline.
    auto sameAsTop = [&](const litehtml::border& side) {
        return visible(side) && side.width == top.width && pageColor(side.color) == pageColor(top.color);
    };
    const bool uniform = visible(top) && sameAsTop(borders.left) && sameAsTop(borders.right) && sameAsTop(borders.bottom);
    const CornerRadii radii = pageRadii(borders.radius);
    // Only this outline follows the rounded corners; the separate bands further down are square.
    if (uniform) {
        canvas.strokeRect(box, top.width, pageColor(top.color), radii);
        return;
    }
    // Sides of their own: each a band along its edge.
    if (visible(borders.top)) canvas.fillRect({box.x(), box.y(), box.width(), double(borders.top.width)}, pageColor(borders.top.color), {});
    if (visible(borders.bottom)) {
        canvas.fillRect({box.x(), box.maxY() - borders.bottom.width, box.width(), double(borders.bottom.width)},
                        pageColor(borders.bottom.color), {});
    }
    // The left and right bands come after the top and bottom ones and run the full height, so
    // where sides meet, their colour lies on top in the corner.
    if (visible(borders.left)) canvas.fillRect({box.x(), box.y(), double(borders.left.width), box.height()}, pageColor(borders.left.color), {});
    if (visible(borders.right)) {
        canvas.fillRect({box.maxX() - borders.right.width, box.y(), double(borders.right.width), box.height()},
                        pageColor(borders.right.color), {});
    }
}

void PageContainer::set_caption(const litehtml::tchar_t* caption) {
    title_ = caption ? base::trimWhitespaceAndNewlines(caption) : std::string();
}

// Resolved against the page's own address and not the current base, so a second call does not
// build on the first. A reference that fails leaves the base as it was.
void PageContainer::set_base_url(const litehtml::tchar_t* base_url) {
    if (!base_url) return;
    // A <base> may move relative references within what the page may reach, never beyond it.
    if (auto url = PageURL::resolve(pageURL_, base_url); url && PageURL::mayLoad(pageURL_, *url)) baseURL_ = *url;
}

void PageContainer::link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) {}

// Taps are hit-tested by the document itself (PageDocument::linkAt).
void PageContainer::on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) {}

void PageContainer::set_cursor(const litehtml::tchar_t*) {}

void PageContainer::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
    switch (tt) {
    case litehtml::text_transform_uppercase: text = base::uppercase(text); break;
    case litehtml::text_transform_lowercase: text = base::lowercase(text); break;
    case litehtml::text_transform_capitalize: capitalizeWords(text); break;
    default: break;
    }
}

// Clearing the text first makes a sheet that is refused or not at hand count as empty. The sheet
// is looked up, not requested, so it has to be among the Resources before the document is created.
void PageContainer::import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) {
    text.clear();
    auto resolved = resourceURL(url, baseurl.c_str());
    if (!resolved) return;
    if (const std::string* sheet = resources_.stylesheet(*resolved)) {
        text = *sheet;
        // References inside the sheet are relative to the sheet: "img/a.png" in /css/main.css
        // means /css/img/a.png.
        baseurl = *resolved;
    }
}

void PageContainer::set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius,
                             bool valid_x, bool valid_y) {
    // The engine passes no drawing context with a clip, so the canvas is the one remembered by
    // beginDrawing.
    if (!drawing_) return;
    // Waiting text was laid out under the clips set so far and must not be cut by the new one.
    flushText();
    // An axis the clip does not apply to is unbounded.
    constexpr double kUnbounded = 1e7;
    ui::Rect rect = pageRect(pos);
    if (!valid_x) rect = ui::Rect{-kUnbounded, rect.y(), 2 * kUnbounded, rect.height()};
    if (!valid_y) rect = ui::Rect{rect.x(), -kUnbounded, rect.width(), 2 * kUnbounded};
    drawing_->pushClip(rect, pageRadii(bdr_radius));
    ++clipDepth_;
}

void PageContainer::del_clip() {
    // The count keeps an extra call from lifting a clip that somebody else pushed, such as the one
    // PageDocument puts around a frame before drawing it.
    if (!drawing_ || clipDepth_ == 0) return;
    // Text drawn inside the clip has to reach the canvas while the clip still applies.
    flushText();
    drawing_->popClip();
    --clipDepth_;
}

void PageContainer::beginDrawing(PageCanvas& canvas) {
    drawing_ = &canvas;
    clipDepth_ = 0;
}

void PageContainer::endDrawing() {
    flushText();
    while (clipDepth_ > 0) del_clip();
    // Cleared last: del_clip returns without counting down when there is no canvas, so the loop
    // above would never end.
    drawing_ = nullptr;
}

void PageContainer::get_client_rect(litehtml::position& client) const {
    client.x = 0;
    client.y = 0;
    client.width = static_cast<int>(viewport_.width);
    client.height = static_cast<int>(viewport_.height);
}

// Returning null leaves the element to litehtml's own classes. The frame element gets this
// container so that it can call drawFrame when the page draws.
std::shared_ptr<litehtml::element> PageContainer::create_element(const litehtml::tchar_t* tag_name,
                                                                 const litehtml::string_map&,
                                                                 const std::shared_ptr<litehtml::document>& doc) {
    if (tag_name && std::strcmp(tag_name, "iframe") == 0) return std::make_shared<FrameElement>(doc, *this);
    return nullptr;
}

// What the page's media queries are matched against. Width and height follow setViewportSize,
// while the screen's size stays as given at construction.
void PageContainer::get_media_features(litehtml::media_features& media) const {
    media.type = litehtml::media_type_screen;
    media.width = static_cast<int>(viewport_.width);
    media.height = static_cast<int>(viewport_.height);
    media.device_width = static_cast<int>(viewport_.screen.width);
    media.device_height = static_cast<int>(viewport_.screen.height);
    media.color = 8;
    media.monochrome = 0;
    media.color_index = 256;
    media.resolution = 96;
}

// The same answer for each page, whatever the machine's language.
void PageContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
    language = "zh";
    culture = "CN";
}

// Reports words and blanks in the order of the text. "Go 東京" gives the word "Go", a space, then
// "東" and "京" as two words, between which the line may break.
void PageContainer::split_text(const char* text, const std::function<void(const litehtml::tchar_t*)>& on_word,
                               const std::function<void(const litehtml::tchar_t*)>& on_space) {
    if (!text) return;
    const std::string_view all(text);
    std::string word;
    // An empty word is not reported, so two blanks in a row give two calls of on_space and nothing
    // between them.
    auto endWord = [&] {
        if (!word.empty()) on_word(word.c_str());
        word.clear();
    };
    for (std::size_t i = 0; i < all.size();) {
        const auto [code, length] = codePointAt(all, i);
        const std::string character(all.substr(i, length));
        i += length;
        if (isBlank(code)) {
            endWord();
            on_space(character.c_str());
        } else if (breaksAnywhere(code)) {
            endWord();
            on_word(character.c_str());
        } else {
            word += character;
        }
    }
    // Text that does not end in a blank still has its last word waiting here.
    endWord();
}

// The frame's document draws through a container of its own, which knows nothing of the text
// waiting in this one, so that text goes out first.
void PageContainer::drawFrame(litehtml::uint_ptr hdc, const FrameElement& frame, const ui::Rect& box,
                              const ui::Rect& clip) {
    if (!hdc) return;
    flushText();
    resources_.drawFrame(canvasOf(hdc), frame, box, clip);
}

} // namespace web
