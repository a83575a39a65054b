#include "app/product/OptometryEditorWheel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/api/records/KVROptometry.h"
#include "app/product/OptometryValueTexts.h"

namespace {

bool editorWheelIsPower(int tag) { return tag >= 1 && tag <= 4; }
bool editorWheelIsSphere(int tag) { return tag == 1 || tag == 2; }
bool editorWheelIsAxis(int tag) { return tag == 5 || tag == 6; }

int editorWheelValueRows(int tag) {
    if (editorWheelIsPower(tag)) return 41;
    if (editorWheelIsAxis(tag)) return 181;
    if (tag == 7) return 26;
    return 0;
}

std::string editorWheelFormat(const char* format, long number, double value) {
    char text[96];
    std::snprintf(text, sizeof text, format, number, value);
    return text;
}

} // namespace

int OptometryEditorWheel::rowCount(int tag) {
    const int values = editorWheelValueRows(tag);
    return values == 0 ? 0 : values + kBlankRows;
}

std::optional<double> OptometryEditorWheel::rowValue(int tag, int row) {
    if (row < 0 || row >= editorWheelValueRows(tag)) return std::nullopt;
    if (editorWheelIsPower(tag)) return -0.25 * row;
    if (editorWheelIsAxis(tag)) return row;
    return 50 + row;
}

std::string OptometryEditorWheel::rowText(int tag, int row) {
    if (!rowValue(tag, row)) return "";
    if (editorWheelIsPower(tag)) {
        if (row == 0) return editorWheelIsSphere(tag) ? "0.00  平光" : "0.00  无散光";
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
        return editorWheelFormat(editorWheelIsSphere(tag) ? "近视%ld度 %.2f" : "近视散光%ld度 %.2f", 25L * row,
                                 -0.25 * row);
    }
    if (editorWheelIsAxis(tag)) return std::to_string(row);
    return std::to_string(50 + row) + "MM";
}

double OptometryEditorWheel::currentValue(int tag, const KVROptometry& record) {
    switch (tag) {
    case 1: return record.leftDegree;
    case 2: return record.rightDegree;
    case 3: return record.leftAstigmatism;
    case 4: return record.rightAstigmatism;
    case 5: return static_cast<double>(record.leftAxial);
    case 6: return static_cast<double>(record.rightAxial);
    case 7: return static_cast<double>(record.pd);
    default: return 0;
    }
}

int OptometryEditorWheel::openingRow(int tag, const KVROptometry& record) {
    const int values = editorWheelValueRows(tag);
    if (values == 0) return 0;
    const double value = currentValue(tag, record);
    double row = 0;
    if (editorWheelIsPower(tag)) {
        row = value < 0 ? std::round(-value / 0.25) : 0;
    } else if (editorWheelIsAxis(tag)) {
        row = value;
    } else {
        row = value - 50;
    }
    if (!std::isfinite(row)) return 0;
    return static_cast<int>(std::clamp(row, 0.0, static_cast<double>(values - 1)));
}

std::string OptometryEditorWheel::currentValueLabel(int tag, const KVROptometry& record) {
    const double value = currentValue(tag, record);
    if (editorWheelIsPower(tag)) {
        if (value == 0) return editorWheelIsSphere(tag) ? "0.00 平光" : "0.00 无散光";
        const char* words = editorWheelIsSphere(tag) ? (value > 0 ? "远视" : "近视") : (value > 0 ? "远视散光" : "近视散光");
        return std::string(words) + std::to_string(OptometryValueTexts::degreesOf(value)) + "度 " +
               OptometryValueTexts::symbolsDouble(value);
    }
    // Whole numbers straight from the record: a huge one does not survive a trip through a double.
    if (tag == 5) return OptometryValueTexts::axisText(record.leftAxial);
    if (tag == 6) return OptometryValueTexts::axisText(record.rightAxial);
    if (tag == 7) return OptometryValueTexts::pdText(record.pd);
    return "";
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
