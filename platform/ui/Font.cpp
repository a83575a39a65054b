/*
 * Builds font values from a name and a size, passing each given size through one clean-up so that
 * line heights stay finite.
 */
#include "platform/ui/Font.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
// NaN, infinite, zero and negative sizes become 0; large ones stop at 10,000.
double sanePointSize(double size) { return std::isfinite(size) && size > 0 ? std::min(size, 10'000.0) : 0.0; }

// Matches anywhere in the name and minds case. Medium and semibold count as bold, since Weight has
// only two values.
bool nameSaysBold(const std::string& name) {
    static const char* const kBoldStyles[] = {"-Bold", "-Semibold", "-Heavy", "-Black", "-Medium", "Bold"};
    return std::any_of(std::begin(kBoldStyles), std::end(kBoldStyles),
                       [&](const char* style) { return name.find(style) != std::string::npos; });
}
} // namespace

Font::Font(std::string name, double pointSize, Weight weight, bool system)
    : name_(std::move(name)), pointSize_(sanePointSize(pointSize)), weight_(weight), system_(system) {}

Font Font::systemFont(double pointSize) { return Font(".SystemFont", pointSize, Weight::Regular, true); }

Font Font::boldSystemFont(double pointSize) { return Font(".SystemFont-Bold", pointSize, Weight::Bold, true); }

Font Font::named(const std::string& name, double pointSize) {
    return Font(name, pointSize, nameSaysBold(name) ? Weight::Bold : Weight::Regular, false);
}

// 17 points give 20.4, so 20.
double Font::lineHeight() const { return std::round(pointSize_ * 1.2); }

Font Font::withSize(double pointSize) const {
    Font copy = *this;
    copy.pointSize_ = sanePointSize(pointSize);
    return copy;
}

} // namespace ui
