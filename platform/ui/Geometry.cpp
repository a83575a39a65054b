/*
 * Formats points, sizes, rectangles and insets as short text, all through one number formatter.
 */
#include "platform/ui/Geometry.h"

#include <cstdio>

namespace ui {

namespace {
// Shortest form that keeps debug dumps readable: "10", "10.5", "0.333".
std::string number(double v) {
    if (v == 0) v = 0; // no "-0"
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", v);
    std::string s(buffer);
    // The decimal point stops the stripping, so whole numbers keep their own zeros: "10.000"
    // becomes "10." and then "10", while "10.500" becomes "10.5".
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}
} // namespace

std::string toString(Point p) { return "(" + number(p.x) + ", " + number(p.y) + ")"; }
std::string toString(Size s) { return "(" + number(s.width) + " x " + number(s.height) + ")"; }
std::string toString(const Rect& r) {
    return "(" + number(r.origin.x) + ", " + number(r.origin.y) + "; " + number(r.size.width) + " x " +
           number(r.size.height) + ")";
}
std::string toString(const EdgeInsets& e) {
    return "(" + number(e.top) + ", " + number(e.left) + ", " + number(e.bottom) + ", " + number(e.right) + ")";
}

} // namespace ui
