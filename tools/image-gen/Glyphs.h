#pragma once

#include "tools/image-gen/Canvas.h"

// Simple line glyphs and illustrations shared by the app's pictures and the demo shop's pictures. Each draws into
// the square (or box) it is given, in points.
namespace imagegen::glyph {

// The shop's colours.
Rgba shopRed();      // "#c62424"
Rgba shopLightRed(); // "#fd6262"

void house(Canvas& canvas, double x, double y, double size, const Rgba& color);
void bag(Canvas& canvas, double x, double y, double size, const Rgba& color);
void cart(Canvas& canvas, double x, double y, double size, const Rgba& color);
void person(Canvas& canvas, double x, double y, double size, const Rgba& color);
void chevronLeft(Canvas& canvas, double x, double y, double w, double h, double lineWidth, const Rgba& color);
void check(Canvas& canvas, double x, double y, double size, double lineWidth, const Rgba& color);
void cross(Canvas& canvas, double x, double y, double size, double lineWidth, const Rgba& color);
void star(Canvas& canvas, double cx, double cy, double radius, const Rgba& color);
void bubble(Canvas& canvas, double x, double y, double size, const Rgba& color);
void share(Canvas& canvas, double x, double y, double size, const Rgba& color);
void funnel(Canvas& canvas, double x, double y, double size, const Rgba& color);
void clock(Canvas& canvas, double x, double y, double size, const Rgba& color);
void twoFrames(Canvas& canvas, double x, double y, double size, const Rgba& color);
void triangle(Canvas& canvas, double x, double y, double w, double h, bool pointsUp, const Rgba& color);

enum class FrameShape { Round, Square, Aviator, CatEye, Polygon };
// How much of each lens the frame rims: all of it, its upper half (the lower edge a thin line), or none (rimless,
// the lens edges a thin line).
enum class Rim { Full, Half, None };
// How heavy the frame is drawn: a fine metal line, the usual weight, a thick acetate rim, or a thick soft rim of
// silicone, lighter along its middle.
enum class RimWeight { Thin, Regular, Thick, Soft };
// Lenses of one tint, or of a tint that fades from the top towards a nearly clear bottom.
enum class LensTint { Flat, Gradient };
struct GlassesStyle {
    Rim rim = Rim::Full;
    RimWeight weight = RimWeight::Regular;
    LensTint tint = LensTint::Flat;
    // A straight bar across the lenses' tops over a lower bridge (双梁).
    bool doubleBridge = false;
};
// The width of the rims of glasses `width` wide drawn at that weight (a half rim's upper bar is wider).
double rimWidth(double width, RimWeight weight);
// A pair of glasses centred on (cx, cy), `width` wide, with the frame and lens colours given.
void glasses(Canvas& canvas, double cx, double cy, double width, FrameShape shape, const Rgba& frame,
             const Rgba& lens, const GlassesStyle& style = {});

} // namespace imagegen::glyph
