/*
 * Maps a control tag and a row number to a value and its display text, and writes a picked value
 * into a record. Values are computed from the row, not stored. rowCount sets the bounds that
 * rowValue checks, and rowText relies on that check.
 */
#include "app/product/OptometryValueList.h"

#include <cmath>
#include <cstdio>

#include "app/api/records/KVROptometry.h"

namespace {

bool valueListIsPower(int tag) { return OptometryValueList::isPower(tag); }
bool valueListIsAxis(int tag) { return tag == 5 || tag == 6; }

} // namespace

int OptometryValueList::rowCount(int tag) {
    if (valueListIsPower(tag)) return 81;
    if (valueListIsAxis(tag)) return 181;
    if (tag == 7) return 26;
    return 0;
}

// Power rows step down by 0.25: row 0 is 10, row 40 is 0, row 80 is -10. An unknown tag has zero
// rows, so it is rejected before the last return, which serves tag 7.
std::optional<double> OptometryValueList::rowValue(int tag, int row) {
    if (row < 0 || row >= rowCount(tag)) return std::nullopt;
    if (valueListIsPower(tag)) return 10 - 0.25 * row;
    if (valueListIsAxis(tag)) return row;
    return row + 50;
}

std::string OptometryValueList::rowText(int tag, int row) {
    if (!rowValue(tag, row)) return "";
    char text[96];
    if (valueListIsPower(tag)) {
        const bool sphere = tag <= 2;
        if (row < kZeroRow) {
            // Degrees use whole-number arithmetic: row 30 gives "+2.50(远视250度)", and below, row 45
            // gives "-1.25(近视125度)".
            std::snprintf(text, sizeof text, sphere ? "+%.2f(远视%ld度)" : "+%.2f(远视散光%ld度)", 10 - 0.25 * row,
                          1000L - 25L * row);
        } else if (row == kZeroRow) {
            return sphere ? "0.00 平光" : "0.00 无散光";
        } else {
            std::snprintf(text, sizeof text, sphere ? "-%.2f(近视%ld度)" : "-%.2f(近视散光%ld度)",
                          0.25 * (row - kZeroRow), 25L * (row - kZeroRow));
        }
        return text;
    }
    if (valueListIsAxis(tag)) return std::to_string(row);
    return std::to_string(row + 50) + "MM";
}

// Axis and pupillary distance are stored as rounded integers, powers as given. The range isn't
// checked, and an unknown tag leaves the record unchanged.
void OptometryValueList::apply(int tag, double value, KVROptometry& record) {
    const auto whole = static_cast<std::int64_t>(std::llround(value));
    switch (tag) {
    case 1: record.rightDegree = value; break;
    case 2: record.leftDegree = value; break;
    case 3: record.rightAstigmatism = value; break;
    case 4: record.leftAstigmatism = value; break;
    case 5: record.rightAxial = whole; break;
    case 6: record.leftAxial = whole; break;
    case 7: record.pd = whole; break;
    default: break;
    }
}
