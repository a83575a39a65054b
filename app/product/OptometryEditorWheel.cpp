/*
 * Maps between wheel rows, the values they stand for, their texts and the fields of a prescription
 * record. The number of value rows per tag is the base of it all: rowValue checks a row against
 * it, both text methods ask rowValue first, and openingRow clamps to it. No state is kept, so the
 * calls can come in any order.
 */
#include "app/product/OptometryEditorWheel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/api/records/KVROptometry.h"

namespace {

bool editorWheelIsPower(int tag) { return tag >= 1 && tag <= 4; }
bool editorWheelIsSphere(int tag) { return tag == 1 || tag == 2; }
bool editorWheelIsAxis(int tag) { return tag == 5 || tag == 6; }

// Powers have 41 rows (0.00 plus 40 steps of 0.25 up to 10.00), axes 181 (0 to 180) and the
// distance 26 (50 to 75). Zero marks an unknown tag.
int editorWheelValueRows(int tag) {
    if (editorWheelIsPower(tag)) return 41;
    if (editorWheelIsAxis(tag)) return 181;
    if (tag == 7) return 26;
    return 0;
}

// The row of an edited power: whole degrees, cut toward zero, then whole 25-degree steps (−1.25 → 125 → row 5);
// 0.00 and positive values have no row of their own and open at the zero row.
double powerRow(double value) { return value < 0 ? std::trunc(std::trunc(value * 100) / -25) : 0; }

// The format must take a long first and a double second; text beyond 95 characters is cut off.
std::string editorWheelFormat(const char* format, long number, double value) {
    char text[96];
    std::snprintf(text, sizeof text, format, number, value);
    return text;
}

} // namespace

// A power wheel has 41 + 2 = 43 rows; an unknown tag gets 0, without the blank rows.
int OptometryEditorWheel::rowCount(int tag) {
    const int values = editorWheelValueRows(tag);
    return values == 0 ? 0 : values + kBlankRows;
}

std::optional<double> OptometryEditorWheel::rowValue(int tag, int row) {
    if (row < 0 || row >= editorWheelValueRows(tag)) return std::nullopt;
    // Row 5 gives -1.25. Row 0 gives negative zero, which equals 0 but would print with a minus
    // sign; the text methods use a fixed string for that row.
    if (editorWheelIsPower(tag)) return -0.25 * row;
    if (editorWheelIsAxis(tag)) return row;
    return 50 + row;
}

std::string OptometryEditorWheel::rowText(int tag, int row) {
    if (!rowValue(tag, row)) return "";
    if (editorWheelIsPower(tag)) {
        if (row == 0) return editorWheelIsSphere(tag) ? "0.00  平光" : "0.00  无散光";
        // The minus sign is part of the format, so the number is passed as positive: row 5 reads
        // "近视125度  -1.25" for a sphere.
        return editorWheelFormat(editorWheelIsSphere(tag) ? "近视%ld度  -%.2f" : "近视散光%ld度  -%.2f", 25L * row,
                                 0.25 * row);
    }
    if (editorWheelIsAxis(tag)) return std::to_string(row);
    return std::to_string(50 + row) + "MM";
}

std::string OptometryEditorWheel::tappedRowLabel(int tag, int row) {
    if (!rowValue(tag, row)) return "";
    if (editorWheelIsPower(tag)) {
        if (row == 0) return editorWheelIsSphere(tag) ? "0.00 平光" : "0.00 无散光";
        // Here the format has no minus sign, so the value itself is passed as negative.
        return editorWheelFormat(editorWheelIsSphere(tag) ? "近视%ld度 %.2f" : "近视散光%ld度 %.2f", 25L * row,
                                 -0.25 * row);
    }
    if (editorWheelIsAxis(tag)) return std::to_string(row);
    return std::to_string(50 + row) + "MM";
}

int OptometryEditorWheel::openingRow(int tag, const KVROptometry& record, bool editing) {
    const int values = editorWheelValueRows(tag);
    if (values == 0 || !editing) return 0;
    double row = 0;
    switch (tag) {
    case 1: row = powerRow(record.leftDegree); break;
    case 2: row = powerRow(record.rightDegree); break;
    case 3: row = powerRow(record.leftAstigmatism); break;
    case 4: row = powerRow(record.rightAstigmatism); break;
    case 5: row = static_cast<double>(record.leftAxial); break;
    case 6: row = static_cast<double>(record.rightAxial); break;
    // Only tag 7 gets here, as unknown tags have already returned. A distance of 63 gives row 13;
    // an unset 0 gives -50, which is clamped to row 0.
    default: row = static_cast<double>(record.pd) - 50; break;
    }
    // Converting an infinite number to int is undefined, so it is caught first; a power of minus
    // infinity opens at the last value row.
    if (!std::isfinite(row)) return values - 1;
    // Clamping happens before the cast, so a huge value cannot overflow int. A power of -12.00
    // gives 48 and ends at row 40.
    return static_cast<int>(std::clamp(row, 0.0, static_cast<double>(values - 1)));
}

std::string OptometryEditorWheel::openingLabel(int tag, int row) {
    if (editorWheelIsPower(tag) && row == 0) return tappedRowLabel(tag, 0);
    return rowText(tag, row);
}

void OptometryEditorWheel::apply(int tag, double value, KVROptometry& record) {
    const auto whole = static_cast<std::int64_t>(std::llround(value));
    switch (tag) {
    case 1: record.leftDegree = value; break;
    case 2: record.rightDegree = value; break;
    case 3: record.leftAstigmatism = value; break;
    case 4: record.rightAstigmatism = value; break;
    case 5: record.leftAxial = whole; break;
    case 6: record.rightAxial = whole; break;
    case 7: record.pd = whole; break;
    default: break;
    }
}
