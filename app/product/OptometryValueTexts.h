#pragma once

#include <cstdint>
#include <string>

// The one set of value texts of a prescription, shared by the list's cards, the editor, the chooser's cards and
// its form, so the same value never reads two ways. Degrees are |value| × 100 rounded to the nearest whole number
// (−0.29 reads 29 degrees), not cut.
struct OptometryValueTexts {
    // "+%.2f" above 0, "%.2f" below 0, "0.00" at 0.
    static std::string symbolsDouble(double value);
    // |value| × 100, rounded.
    static long degreesOf(double value);
    // Sphere: "平光" at 0, else "(远视N度)" or "(近视N度)".
    static std::string formatTheDegree(double value);
    // Cylinder: "无散光" at 0, else "(远视散光N度)" or "(近视散光N度)".
    static std::string formatTheAstigmatism(double value);
    // "%ld" of an axis; "%ldMM" of a pupillary distance.
    static std::string axisText(std::int64_t axis);
    static std::string pdText(std::int64_t pd);
};
