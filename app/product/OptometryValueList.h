#pragma once

#include <optional>
#include <string>

class KVROptometry;

// The value lists of the chooser's new-prescription form, by the tag of the value control: 1/2 right/left sphere
// and 3/4 right/left cylinder (+10.00 at the top through 0.00 to −10.00, 81 rows), 5/6 right/left axis (0 … 180),
// 7 pupillary distance (50 … 75 mm). No blank rows.
struct OptometryValueList {
    static constexpr int kZeroRow = 40;

    static int rowCount(int tag);
    static std::string rowText(int tag, int row);
    // Nothing for a row outside the list or another tag.
    static std::optional<double> rowValue(int tag, int row);
    // Sphere and cylinder lists (tags 1 to 4).
    static bool isPower(int tag) { return tag >= 1 && tag <= 4; }
    static void apply(int tag, double value, KVROptometry& record);
};
