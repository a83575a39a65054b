/*
 * Gives litehtml an element for an inner frame: its size attributes become style properties,
 * litehtml lays out the box, and drawing hands that box to the page container for the frame's
 * content.
 */
#include "platform/web/FrameElement.h"

#include <cstdlib>
#include <string>

#include "platform/web/PageContainer.h"

namespace web {

namespace {

// A "width" or "height" attribute as a CSS length: digits are pixels, a percentage stays one, anything else is
// ignored.
std::optional<std::string> frameLength(const char* value) {
    if (value == nullptr) return std::nullopt;
    std::string text(value);
    // At most six digits are read: "640" gives "640px", "50%" stays "50%", "12.5" gives "12px" and
    // "auto" gives nothing.
    std::size_t digits = 0;
    while (digits < text.size() && digits < 6 && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0) return std::nullopt;
    if (digits < text.size() && text[digits] == '%') return text.substr(0, digits) + "%";
    return text.substr(0, digits) + "px";
}

} // namespace

FrameElement::FrameElement(const std::shared_ptr<litehtml::document>& doc, PageContainer& container)
    : litehtml::html_tag(doc), container_(container) {}

std::string FrameElement::source() const {
    const char* src = get_attr("src");
    return src ? std::string(src) : std::string();
}

void FrameElement::parse_attributes() {
    if (auto width = frameLength(get_attr("width"))) m_style.add_property("width", width->c_str(), nullptr, false, this);
    if (auto height = frameLength(get_attr("height"))) m_style.add_property("height", height->c_str(), nullptr, false, this);
    litehtml::html_tag::parse_attributes();
}

// Children are refused, so markup between the frame's tags does not join the tree under it.
bool FrameElement::appendChild(const litehtml::element::ptr&) { return false; }

void FrameElement::draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) {
    litehtml::html_tag::draw(hdc, x, y, clip);
    // m_pos is relative to the offset passed in: (10, 20) with x 100 and y 200 lands at (110,
    // 220).
    litehtml::position box = m_pos;
    box.x += x;
    box.y += y;
    if (clip && !box.does_intersect(clip)) return;
    const ui::Rect frameBox{double(box.x), double(box.y), double(box.width), double(box.height)};
    // Without a clip the frame's own box serves, so the container gets a real rectangle either
    // way.
    const ui::Rect clipRect = clip ? ui::Rect{double(clip->x), double(clip->y), double(clip->width), double(clip->height)}
                                   : frameBox;
    container_.drawFrame(hdc, *this, frameBox, clipRect);
}

} // namespace web
