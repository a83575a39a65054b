/*
 * Turns prescription numbers into display text without keeping state. The sphere and cylinder
 * wordings share one helper, which takes its number from degreesOf and differs only in the words
 * passed in.
 */
#include "app/product/OptometryValueTexts.h"

#include <cmath>
#include <cstdio>

std::string OptometryValueTexts::symbolsDouble(double value) {
    char text[64];
    if (value > 0) {
        std::snprintf(text, sizeof text, "+%.2f", value);
    } else if (value < 0) {
        // The minus sign comes from the number itself, while the plus above has to be written out.
        std::snprintf(text, sizeof text, "%.2f", value);
    } else {
        return "0.00";
    }
    return text;
}

long OptometryValueTexts::degreesOf(double value) {
    const double degrees = std::fabs(value) * 100.0;
    // A value far outside any prescription still gives a number, never undefined behaviour.
    if (!std::isfinite(degrees) || degrees > 1e12) return 0;
    return std::lround(degrees);
}

namespace {

// The sign picks the word and degreesOf drops it: -1.25 with the sphere words gives "(近视125度)".
// Zero returns its word without brackets.
std::string optometryWordsText(double value, const char* zero, const char* plus, const char* minus) {
    if (value == 0) return zero;
    return std::string("(") + (value > 0 ? plus : minus) + std::to_string(OptometryValueTexts::degreesOf(value)) +
           "度)";
}

} // namespace

std::string OptometryValueTexts::formatTheDegree(double value) {
    return optometryWordsText(value, "平光", "远视", "近视");
}

std::string OptometryValueTexts::formatTheAstigmatism(double value) {
    return optometryWordsText(value, "无散光", "远视散光", "近视散光");
}

std::string OptometryValueTexts::axisText(std::int64_t axis) { return std::to_string(axis); }

std::string OptometryValueTexts::pdText(std::int64_t pd) { return std::to_string(pd) + "MM"; }
