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
    // The row the wheel opens at. A new record's wheels open at their first row. An edited record's open at its
    // value: a negative power at its step (−1.25 at row 5; a value between steps at the step its degrees reach by
    // whole 25s), an axis at itself, a distance at distance − 50; a power of 0 or more opens at 0.00. A value
    // beyond the wheel opens at the nearest value row.
    static int openingRow(int tag, const KVROptometry& record, bool editing);
    // The value label of the row the wheel opens at: the zero row of a power reads with one blank, every other row
    // as the wheel shows it.
    static std::string openingLabel(int tag, int row);
    // Writes a value to the record's field of the tag (axis and distance rounded to whole numbers).
    static void apply(int tag, double value, KVROptometry& record);
};
