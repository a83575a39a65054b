#pragma once

#include "platform/ui/Control.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {

class DatePickerWheels;

enum class DatePickerMode { Time, Date, DateAndTime, CountDownTimer };

// Picks a moment (seconds since 1970, as base::Clock counts) within optional bounds. The user's choice sends
// ValueChanged; setting the date in code sends nothing. In date mode it shows year, month and day wheels
// (DatePickerWheels) that the user turns.
class DatePicker : public Control {
public:
    static constexpr Size kSize{320, 216};

    explicit DatePicker(const Rect& frame = {});
    ~DatePicker() override;
    static std::shared_ptr<DatePicker> create(const Rect& frame = {});
    std::string typeName() const override { return "DatePicker"; }

    DatePickerMode mode() const { return mode_; }
    void setMode(DatePickerMode mode);
    // The language of the wheels' texts ("zh" for Chinese); empty for plain numbers.
    const std::string& locale() const { return locale_; }
    void setLocale(std::string locale);
    double date() const { return date_; }
    // Clamped into [minimumDate, maximumDate]; non-finite values are ignored.
    void setDate(double secondsSince1970, bool animated = false);
    const std::optional<double>& minimumDate() const { return minimumDate_; }
    void setMinimumDate(std::optional<double> date);
    const std::optional<double>& maximumDate() const { return maximumDate_; }
    void setMaximumDate(std::optional<double> date);
    int minuteInterval() const { return minuteInterval_; }
    // 1 to 30, a divisor of 60; other values are ignored.
    void setMinuteInterval(int minutes);
    // The count-down duration in seconds (CountDownTimer mode).
    double countDownDuration() const { return countDownDuration_; }
    void setCountDownDuration(double seconds);

    // The user's choice (the wheels settle on it): clamped like setDate, then ValueChanged when it changed.
    void selectDateAsUser(double secondsSince1970);

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;

    // The wheels of date mode (nullptr in the other modes).
    std::shared_ptr<DatePickerWheels> wheels() const { return wheels_; }

private:
    double clamped(double date) const;
    // Turns the wheels (when there are any) to the date.
    void showDateOnWheels();

    DatePickerMode mode_ = DatePickerMode::DateAndTime;
    double date_;
    std::optional<double> minimumDate_;
    std::optional<double> maximumDate_;
    int minuteInterval_ = 1;
    double countDownDuration_ = 0;
    std::string locale_;
    std::shared_ptr<DatePickerWheels> wheels_;
};

} // namespace ui
