#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/PickerView.h"

namespace ui {

class DatePicker;

// The year, month and day wheels of a date picker in date mode: a picker view whose rows are the years between
// the picker's bounds (1900 to 100 years from now when it has none), the twelve months and the days of the chosen
// month, in the default time zone. A wheel the user turns changes the picker's date as the user would; the time
// of day stays. Titles follow the picker's locale: "2024年", "3月", "7日" for Chinese, plain numbers otherwise.
class DatePickerWheels : public PickerViewDataSource, public PickerViewDelegate {
public:
    static constexpr int kFirstYear = 1900;
    static constexpr int kYearsAhead = 100;

    explicit DatePickerWheels(DatePicker& picker);

    const std::shared_ptr<PickerView>& pickerView() const { return wheels_; }
    // Turns the wheels to the picker's date (and its bounds' years), telling nobody.
    void showDate();

    int numberOfComponents(PickerView& picker) override;
    int numberOfRows(PickerView& picker, int component) override;
    std::optional<std::string> titleForRow(PickerView& picker, int row, int component) override;
    void didSelectRow(PickerView& picker, int row, int component) override;

private:
    int firstYear() const;
    int lastYear() const;
    bool chinese() const;

    DatePicker& picker_;
    std::shared_ptr<PickerView> wheels_;
    // The date the wheels show, as calendar fields.
    int year_ = 1970;
    int month_ = 1;
    int day_ = 1;
};

} // namespace ui
