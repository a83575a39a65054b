#pragma once

#include <optional>
#include <string>

class KVROptometry;

// The value wheels of the prescription editor, by the tag of the value row that opens them: 1/2 left/right
// sphere and 3/4 left/right cylinder (0.00 then −0.25 … −10.00), 5/6 left/right axis (0 … 180), 7 pupillary
// distance (50 … 75 mm). Every wheel ends with two blank rows, which stand for no value.
struct OptometryEditorWheel {
    static constexpr int kBlankRows = 2;

    static int rowCount(int tag);
    // The row as the wheel shows it (two blanks between words and number); "" for blank rows and other tags.
    static std::string rowText(int tag, int row);
    // The value a row stands for; nothing for blank rows, rows outside the wheel and other tags.
    static std::optional<double> rowValue(int tag, int row);
    // The value label after a tap on a value row (one blank).
    static std::string tappedRowLabel(int tag, int row);
    // The row the wheel opens at: the record's current value, clamped to the wheel's value rows (a positive
    // sphere opens at 0.00, an axis above 180 at 180, a distance below 50 at 50 mm).
    static int openingRow(int tag, const KVROptometry& record);
    // The record's current value of the tag, and its label text (what the label shows before the wheel moves).
    static double currentValue(int tag, const KVROptometry& record);
    static std::string currentValueLabel(int tag, const KVROptometry& record);
    // Writes a value to the record's field of the tag (axis and distance rounded to whole numbers).
    static void apply(int tag, double value, KVROptometry& record);
};
