#include "platform/render/TextDrawing.h"
#include "platform/render/CairoColor.h"

#include "platform/base/Utf16Text.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace render {

namespace {

struct LayoutDeleter {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
struct FontDescriptionDeleter {
    void operator()(PangoFontDescription* description) const { pango_font_description_free(description); }
};
struct AttrListDeleter {
    void operator()(PangoAttrList* list) const { pango_attr_list_unref(list); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;
using FontDescriptionPtr = std::unique_ptr<PangoFontDescription, FontDescriptionDeleter>;
using AttrListPtr = std::unique_ptr<PangoAttrList, AttrListDeleter>;

std::string familyList() {
    return std::string(TextDrawing::kPreferredFamily) + "," + TextDrawing::kFallbackFamily;
}

// Pango takes sizes in its own units; the model's point sizes are user-space units of the cairo context.
int pangoSize(double points) {
    const double clamped = std::clamp(std::isfinite(points) ? points : 17.0, 1.0, 2000.0);
    return static_cast<int>(std::lround(clamped * PANGO_SCALE));
}

FontDescriptionPtr describe(const ui::Font& font) {
    FontDescriptionPtr description(pango_font_description_new());
    pango_font_description_set_family(description.get(), familyList().c_str());
    pango_font_description_set_weight(description.get(), font.isBold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(description.get(), pangoSize(font.pointSize()));
    return description;
}

guint16 channel16(double value) { return static_cast<guint16>(std::lround(std::clamp(value, 0.0, 1.0) * 65535)); }

void insert(PangoAttrList* list, PangoAttribute* attribute, std::size_t start, std::size_t end) {
    attribute->start_index = static_cast<guint>(start);
    attribute->end_index = static_cast<guint>(end);
    pango_attr_list_insert(list, attribute);
}

void addAttributes(PangoAttrList* list, const ui::AttributedString::Attributes& attributes, std::size_t start,
                   std::size_t end) {
    if (attributes.font) {
        insert(list, pango_attr_size_new_absolute(pangoSize(attributes.font->pointSize())), start, end);
        insert(list, pango_attr_weight_new(attributes.font->isBold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL), start,
               end);
    }
    if (attributes.foregroundColor) {
        const ui::Color& c = *attributes.foregroundColor;
        insert(list, pango_attr_foreground_new(channel16(c.r), channel16(c.g), channel16(c.b)), start, end);
        insert(list, pango_attr_foreground_alpha_new(std::max<guint16>(1, channel16(c.a))), start, end);
    }
    if (attributes.backgroundColor && !attributes.backgroundColor->isClear()) {
        const ui::Color& c = *attributes.backgroundColor;
        insert(list, pango_attr_background_new(channel16(c.r), channel16(c.g), channel16(c.b)), start, end);
        insert(list, pango_attr_background_alpha_new(std::max<guint16>(1, channel16(c.a))), start, end);
    }
    if (attributes.underline) insert(list, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), start, end);
    if (attributes.strikethrough) insert(list, pango_attr_strikethrough_new(TRUE), start, end);
}

// The attributes of the source characters a shown line covers. A truncated line's characters map to the source
// from the line's start; the ellipsis takes the attributes of the character before it.
AttrListPtr attributesForLine(const std::string& shown, base::Utf16Range sourceRange,
                              const ui::AttributedString& source) {
    AttrListPtr list(pango_attr_list_new());
    const auto characters = base::composedCharacters(shown);
    std::size_t byte = 0;
    std::size_t runStart = 0;
    std::optional<ui::AttributedString::Attributes> runAttributes;
    for (const auto& character : characters) {
        std::size_t offset = sourceRange.location + character.range.location;
        if (sourceRange.length > 0) offset = std::min(offset, sourceRange.end() - 1);
        if (character.text == "…" && offset > sourceRange.location) --offset;
        auto attributes = source.attributesAt(offset);
        if (!runAttributes || !(*runAttributes == attributes)) {
            if (runAttributes) addAttributes(list.get(), *runAttributes, runStart, byte);
            runAttributes = attributes;
            runStart = byte;
        }
        byte += character.text.size();
    }
    if (runAttributes) addAttributes(list.get(), *runAttributes, runStart, byte);
    return list;
}

// Pango's font maps are not thread-safe, and pango's default one is a map per thread: fonts one thread looked up
// (ahead of a frame, on a thread of their own) would serve none of the others. Every thread uses this one map, and
// every use of pango here holds this lock.
std::mutex& pangoMutex() {
    static std::mutex mutex;
    return mutex;
}

PangoFontMap* sharedFontMap() {
    static PangoFontMap* const map = pango_cairo_font_map_new(); // for the life of the process
    return map;
}

struct PangoContextDeleter {
    void operator()(PangoContext* context) const {
        // At the thread's end, while other threads may be drawing.
        std::lock_guard lock(pangoMutex());
        g_object_unref(context);
    }
};

// One pango context per thread for all the text it draws: fonts are looked up for the context's matrix (the
// drawing's scale) and font options, and making a context for every line would redo that set-up each time.
PangoContext* sharedContext(cairo_t* cr) {
    thread_local std::unique_ptr<PangoContext, PangoContextDeleter> context;
    if (!context) {
        context.reset(pango_font_map_create_context(sharedFontMap()));
        // Unhinted metrics keep glyph positions proportional at every scale, so pictures match between scales.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context.get(), options);
        cairo_font_options_destroy(options);
    }
    // Takes the drawing's current scale and the surface's font options (translation does not count).
    pango_cairo_update_context(cr, context.get());
    return context.get();
}

LayoutPtr makeLayout(cairo_t* cr, const std::string& text, const ui::Font& font) {
    LayoutPtr layout(pango_layout_new(sharedContext(cr)));
    auto description = describe(font);
    pango_layout_set_font_description(layout.get(), description.get());
    pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
    pango_layout_set_text(layout.get(), text.c_str(), static_cast<int>(text.size()));
    return layout;
}

// What a line shows between the blanks it starts and ends with, without line breaks. The model gives blanks their
// own widths (the font's may be narrower or wider), so the renderer leaves their room empty and draws only the
// glyphs between them.
struct ShownText {
    std::string leading; // the blanks before the glyphs
    std::string glyphs;
    std::string trailing; // the blanks after them
};

bool isBlank(gunichar c) { return g_unichar_isspace(c) && c != '\n' && c != '\r'; }

ShownText shownText(std::string_view raw) {
    // Broken UTF-8 becomes U+FFFD here, so pango gets valid text and byte offsets agree with the characters.
    gchar* valid = g_utf8_make_valid(raw.data(), static_cast<gssize>(raw.size()));
    const std::string text = valid ? std::string(valid) : std::string();
    g_free(valid);
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        if (ch != '\n' && ch != '\r') out.push_back(ch);
    }
    ShownText shown;
    const char* begin = out.c_str();
    const char* end = begin + out.size();
    const char* first = begin;
    while (first < end && isBlank(g_utf8_get_char(first))) first = g_utf8_next_char(first);
    const char* last = end;
    while (last > first) {
        const char* previous = g_utf8_prev_char(last);
        if (!isBlank(g_utf8_get_char(previous))) break;
        last = previous;
    }
    shown.leading.assign(begin, first);
    shown.glyphs.assign(first, last);
    shown.trailing.assign(last, end);
    return shown;
}

// Draws a prepared layout into `box`: narrowed when wider than the box, placed by the alignment, centred vertically.
void showInBox(cairo_t* cr, PangoLayout* layout, const ui::Rect& box, const TextDrawing::Style& style) {
    PangoRectangle ink;
    PangoRectangle logical;
    pango_layout_get_extents(layout, &ink, &logical);
    const double width = static_cast<double>(logical.width) / PANGO_SCALE;
    const double height = static_cast<double>(logical.height) / PANGO_SCALE;
    if (width <= 0 || height <= 0) return;
    const double scaleX = (box.width() > 0 && width > box.width()) ? box.width() / width : 1.0;
    const double drawnWidth = width * scaleX;
    double x = box.x();
    switch (style.alignment) {
    case ui::TextAlignment::Center: x += (box.width() - drawnWidth) / 2; break;
    case ui::TextAlignment::Right: x += box.width() - drawnWidth; break;
    default: break;
    }
    const double y = box.y() + (box.height() - height) / 2;
    // The layout keeps the fonts chosen for the unnarrowed drawing: a narrowed line is the same glyphs squeezed,
    // not a font looked up (and every glyph rendered) again for each squeeze factor.
    auto show = [&](double dx, double dy, const ui::Color& color) {
        cairo_save(cr);
        cairo_translate(cr, x + dx, y + dy);
        cairo_scale(cr, scaleX, 1.0);
        cairo_translate(cr, -static_cast<double>(logical.x) / PANGO_SCALE, -static_cast<double>(logical.y) / PANGO_SCALE);
        setColor(cr, color);
        pango_cairo_show_layout(cr, layout);
        cairo_restore(cr);
    };
    if (style.shadowColor && !style.shadowColor->isClear()) {
        show(style.shadowOffset.width, style.shadowOffset.height, *style.shadowColor);
    }
    show(0, 0, style.color);
}

} // namespace

bool TextDrawing::hasPreferredFamily() {
    static const bool found = [] {
        std::lock_guard lock(pangoMutex());
        PangoFontMap* map = sharedFontMap();
        PangoFontFamily** families = nullptr;
        int count = 0;
        pango_font_map_list_families(map, &families, &count);
        bool any = false;
        for (int i = 0; i < count; ++i) {
            if (g_ascii_strcasecmp(pango_font_family_get_name(families[i]), kPreferredFamily) == 0) any = true;
        }
        g_free(families);
        return any;
    }();
    return found;
}

void TextDrawing::loadFont(cairo_t* cr, const ui::Font& font) {
    std::lock_guard lock(pangoMutex());
    // Latin and Chinese: the fonts the text of the app falls back between.
    auto layout = makeLayout(cr, "字a", font);
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
}

void TextDrawing::drawLayout(cairo_t* cr, const ui::TextLayout& layout, const ui::Rect& textRect, const Style& style,
                             const ui::AttributedString* attributed) {
    std::lock_guard lock(pangoMutex());
    double y = textRect.y();
    for (const auto& line : layout.lines) {
        y += line.spacingBefore;
        const ShownText shown = shownText(line.text);
        if (!shown.glyphs.empty()) {
            double x = textRect.x();
            switch (style.alignment) {
            case ui::TextAlignment::Center: x += (textRect.width() - line.width) / 2; break;
            case ui::TextAlignment::Right: x += textRect.width() - line.width; break;
            default: break;
            }
            auto pango = makeLayout(cr, shown.glyphs, style.font);
            if (attributed) {
                // The glyphs' characters start after the leading blanks (one UTF-16 unit each).
                const std::size_t skipped = std::min<std::size_t>(
                    static_cast<std::size_t>(g_utf8_strlen(shown.leading.c_str(), -1)), line.range.length);
                const base::Utf16Range range{line.range.location + skipped, line.range.length - skipped};
                auto list = attributesForLine(shown.glyphs, range, *attributed);
                pango_layout_set_attributes(pango.get(), list.get());
            }
            const double glyphsWidth = std::max(0.0, line.width - line.leadingBlank - line.trailingBlank);
            showInBox(cr, pango.get(), {x + line.leadingBlank, y, glyphsWidth, line.height}, style);
        }
        y += line.height;
    }
}

void TextDrawing::drawLine(cairo_t* cr, std::string_view text, const ui::Rect& box, const Style& style) {
    std::lock_guard lock(pangoMutex());
    const ShownText shown = shownText(text);
    if (shown.glyphs.empty()) return;
    // The blanks at either end take the model's widths in the box.
    const double leading = std::min(ui::TextMetrics::width(shown.leading, style.font), std::max(0.0, box.width()));
    const double trailing =
        std::min(ui::TextMetrics::width(shown.trailing, style.font), std::max(0.0, box.width() - leading));
    auto pango = makeLayout(cr, shown.glyphs, style.font);
    showInBox(cr, pango.get(), {box.x() + leading, box.y(), box.width() - leading - trailing, box.height()}, style);
}

} // namespace render
