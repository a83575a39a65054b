/*
 * Builds the chat toolbar's pictures from small drawing functions that are layered on one canvas:
 * a ring or a tile first, then the icon in a normal or pressed colour.
 * ToolbarPictures::addAppPictures pairs each name and size with a lambda that calls them, and the
 * lambdas run only when the pictures are written. Later shapes paint over earlier ones, so the
 * order of calls within a drawing matters. Icons use fixed offsets in points from the canvas
 * centre, so they do not grow with the picture.
 */
#include "tools/image-gen/ToolbarPictures.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "tools/image-gen/AppPictures.h"
#include "tools/image-gen/Glyphs.h"

namespace imagegen {

namespace {

const Rgba kToolbarIconGrey = Rgba::grey(120);
const Rgba kToolbarIconPressed = Rgba::rgb(32, 134, 158);
const Rgba kToolbarEdge = Rgba::grey(200);

// Angles are in radians and grow clockwise on the screen, because cairo's y axis points down: an
// arc from 0.15 to pi - 0.15 passes through the bottom and opens upwards. The new path drops any
// points left on the context, which would otherwise be joined to the arc by a line.
void strokeArc(Canvas& c, double cx, double cy, double radius, double from, double to, double width, const Rgba& color) {
    cairo_t* cr = c.context();
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, radius, from, to);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

// A microphone: a capsule on a stand, centred at (cx, cy) and `size` high.
void microphone(Canvas& c, double cx, double cy, double size, const Rgba& color) {
    // The parts are placed to meet: the arc's lowest point is at -0.02 + 0.3 = 0.28 of the size
    // below the centre, just where the stem starts. At size 16 that is 4.48 points down, and the
    // foot lies at 7.52.
    const double w = size * 0.36;
    c.roundedRect(cx - w / 2, cy - size / 2, w, size * 0.58, w / 2, color);
    strokeArc(c, cx, cy - size * 0.02, size * 0.3, 0.15, std::numbers::pi - 0.15, size * 0.07, color);
    c.polyline({{cx, cy + size * 0.28}, {cx, cy + size * 0.45}}, size * 0.07, color);
    c.polyline({{cx - size * 0.17, cy + size * 0.47}, {cx + size * 0.17, cy + size * 0.47}}, size * 0.07, color);
}

// A round button's ring with something drawn in it.
void ringed(Canvas& c, const Rgba& color) {
    // On a 36 point button the radius is 14, and half the line width brings the outer edge to
    // 14.8, clear of the picture's edge at 18.
    c.strokeCircle(c.width() / 2, c.height() / 2, c.width() / 2 - 4, 1.6, color);
}

void keyboard(Canvas& c, const Rgba& color) {
    ringed(c, color);
    const double cx = c.width() / 2, cy = c.height() / 2;
    c.strokeRoundedRect(cx - 9, cy - 6, 18, 12, 2, 1.4, color);
    for (int row = 0; row < 2; ++row) {
        // Four keys of 2 at steps of 4 span cx - 7 to cx + 7, so the rows sit centred in the 18
        // wide frame.
        for (int col = 0; col < 4; ++col) c.rect(cx - 7 + col * 4, cy - 4 + row * 3.5, 2, 2, color);
    }
    c.rect(cx - 5, cy + 3, 10, 1.5, color);
}

void smiley(Canvas& c, const Rgba& color) {
    ringed(c, color);
    const double cx = c.width() / 2, cy = c.height() / 2;
    c.circle(cx - 4.5, cy - 3, 1.6, color);
    c.circle(cx + 4.5, cy - 3, 1.6, color);
    strokeArc(c, cx, cy, 7, 0.5, std::numbers::pi - 0.5, 1.6, color);
}

void plus(Canvas& c, const Rgba& color) {
    ringed(c, color);
    const double cx = c.width() / 2, cy = c.height() / 2;
    c.polyline({{cx - 7, cy}, {cx + 7, cy}}, 1.8, color);
    c.polyline({{cx, cy - 7}, {cx, cy + 7}}, 1.8, color);
}

void voice(Canvas& c, const Rgba& color) {
    ringed(c, color);
    microphone(c, c.width() / 2, c.height() / 2, 16, color);
}

// A more-panel button: a white rounded tile with a grey edge and an icon.
void tile(Canvas& c, bool pressed) {
    // Inset by half a point so that the 1 point edge, centred on its path, falls wholly inside the
    // canvas. This fill covers what lies under it, so the tile has to be drawn before its icon.
    c.roundedRect(0.5, 0.5, c.width() - 1, c.height() - 1, 10, pressed ? Rgba::grey(220) : Rgba::white());
    c.strokeRoundedRect(0.5, 0.5, c.width() - 1, c.height() - 1, 10, 1, kToolbarEdge);
}

void photoIcon(Canvas& c, const Rgba& color) {
    const double cx = c.width() / 2, cy = c.height() / 2;
    c.strokeRoundedRect(cx - 13, cy - 10, 26, 20, 3, 1.8, color);
    c.polygon({{cx - 10, cy + 7}, {cx - 3, cy - 1}, {cx + 2, cy + 4}, {cx + 5, cy + 1}, {cx + 10, cy + 7}}, color);
    c.circle(cx + 6, cy - 4, 2.5, color);
}

void locationIcon(Canvas& c, const Rgba& color) {
    const double cx = c.width() / 2, cy = c.height() / 2 - 3;
    c.circle(cx, cy, 9, color);
    // The triangle's upper corners lie on the head's circle (7.6 and 4.8 give a distance of about
    // 9), so the sides run on from it without a step. Change the radius and these offsets
    // together.
    c.polygon({{cx - 7.6, cy + 4.8}, {cx, cy + 16}, {cx + 7.6, cy + 4.8}}, color);
    // Painted white, not cut out, so the hole stays white on the pressed tile's grey too.
    c.circle(cx, cy, 3.6, Rgba::white());
}

void cameraIcon(Canvas& c, const Rgba& color) {
    const double cx = c.width() / 2, cy = c.height() / 2;
    c.roundedRect(cx - 14, cy - 8, 28, 19, 3, color);
    // Reaches 2 points into the body, from cy - 8 to cy - 6, so that no gap shows between the two
    // shapes.
    c.roundedRect(cx - 6, cy - 12, 12, 6, 2, color);
    c.circle(cx, cy + 1.5, 6.5, Rgba::white());
    c.circle(cx, cy + 1.5, 4, color);
}

// The recording overlay's meter frame n (1 to 20): a microphone and n - 1 of 19 level bars lit beside it.
void meterFrame(Canvas& c, int frame) {
    const Rgba lit = Rgba::white();
    const Rgba dark = Rgba::white().withAlpha(0.25);
    microphone(c, c.width() * 0.38, c.height() * 0.48, c.height() * 0.5, lit);
    constexpr int kBars = 19;
    for (int bar = 0; bar < kBars; ++bar) {
        // Bars climb from the bottom and widen: on 120 points bar 0 is at y 93.6 and 8 wide, bar
        // 18 at about 29.9 and 29.6 wide. The step of about 3.5 leaves a gap above each 2.2 high
        // bar.
        const double y = c.height() * 0.78 - bar * (c.height() * 0.56 / kBars);
        const double w = 8 + bar * 1.2;
        c.rect(c.width() * 0.62, y, w, 2.2, bar < frame - 1 ? lit : dark);
    }
}

} // namespace

void ToolbarPictures::addAppPictures(std::vector<Picture>& pictures) {
    // Turns the name into a file name at once, so a caller may reuse its buffer afterwards. All
    // pictures added through it have 2 pixels per point and keep the default PNG format with an
    // alpha channel.
    auto add = [&](const char* name, double w, double h, std::function<void(Canvas&)> draw) {
        pictures.push_back({AppPictures::fileNameFor(name), w, h, 2, std::move(draw)});
    };
    add("chatBar_record", 36, 36, [](Canvas& c) { voice(c, kToolbarIconGrey); });
    add("chatBar_keyboard", 36, 36, [](Canvas& c) { keyboard(c, kToolbarIconGrey); });
    add("chatBar_face", 36, 36, [](Canvas& c) { smiley(c, kToolbarIconGrey); });
    add("chatBar_faceSelected", 36, 36, [](Canvas& c) { smiley(c, kToolbarIconPressed); });
    add("chatBar_more", 36, 36, [](Canvas& c) { plus(c, kToolbarIconGrey); });
    add("chatBar_moreSelected", 36, 36, [](Canvas& c) { plus(c, kToolbarIconPressed); });
    // Stretched after caps of 10 both ways: rounded ends stay whole.
    add("chatBar_recordBg", 21, 36, [](Canvas& c) {
        // Two caps of 10 leave 21 - 20 = 1 point of width to stretch; the corner radius of 6 has
        // to stay within a cap.
        c.roundedRect(0.5, 0.5, c.width() - 1, c.height() - 1, 6, Rgba::white());
        c.strokeRoundedRect(0.5, 0.5, c.width() - 1, c.height() - 1, 6, 1, kToolbarEdge);
    });
    add("chatBar_recordSelectedBg", 21, 36, [](Canvas& c) {
        c.roundedRect(0.5, 0.5, c.width() - 1, c.height() - 1, 6, Rgba::grey(214));
        c.strokeRoundedRect(0.5, 0.5, c.width() - 1, c.height() - 1, 6, 1, Rgba::grey(170));
    });
    // Stretched after a top cap of 10: the hairline on top stays.
    add("messageToolbarBg", 20, 46, [](Canvas& c) {
        c.verticalGradient(0, 0, c.width(), c.height(), Rgba::grey(250), Rgba::grey(238));
        // Half a point is one pixel at this scale. It goes over the gradient, so it is drawn
        // second.
        c.rect(0, 0, c.width(), 0.5, kToolbarEdge);
    });
    add("chatBar_colorMore_photo", 50, 50, [](Canvas& c) { tile(c, false); photoIcon(c, kToolbarIconGrey); });
    add("chatBar_colorMore_photoSelected", 50, 50, [](Canvas& c) { tile(c, true); photoIcon(c, kToolbarIconPressed); });
    add("chatBar_colorMore_location", 50, 50, [](Canvas& c) { tile(c, false); locationIcon(c, kToolbarIconGrey); });
    add("chatBar_colorMore_locationSelected", 50, 50, [](Canvas& c) { tile(c, true); locationIcon(c, kToolbarIconPressed); });
    add("chatBar_colorMore_camera", 50, 50, [](Canvas& c) { tile(c, false); cameraIcon(c, kToolbarIconGrey); });
    add("chatBar_colorMore_cameraSelected", 50, 50, [](Canvas& c) { tile(c, true); cameraIcon(c, kToolbarIconPressed); });
    // A backspace key: a tag pointing left with a cross in it.
    add("faceDelete", 30, 22, [](Canvas& c) {
        c.polyline({{9, 2}, {28, 2}, {28, 20}, {9, 20}, {1.5, 11}}, 1.6, kToolbarIconGrey, true);
        glyph::cross(c, 13, 6.5, 9, 1.6, kToolbarIconGrey);
    });
    for (int frame = 1; frame <= 20; ++frame) {
        char name[32];
        // Three digits, 001 to 020; the longest name takes 22 characters and its terminator,
        // within the buffer of 32.
        std::snprintf(name, sizeof name, "VoiceSearchFeedback%03d", frame);
        // `frame` is captured by value because the loop has ended by the time the picture is
        // drawn.
        add(name, 120, 120, [frame](Canvas& c) { meterFrame(c, frame); });
    }
}

} // namespace imagegen
