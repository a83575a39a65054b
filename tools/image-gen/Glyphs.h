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
// A pair of glasses centred on (cx, cy), `width` wide, with the frame and lens colours given.
void glasses(Canvas& canvas, double cx, double cy, double width, FrameShape shape, const Rgba& frame,
             const Rgba& lens, Rim rim = Rim::Full);

} // namespace imagegen::glyph
