/*
 * Holds a date within optional bounds and keeps the date-mode wheels in step with it. Changes to
 * the date, whether from code, a moved bound or the user, pass through clamped and then
 * showDateOnWheels, which does nothing while there are no wheels. Only selectDateAsUser, the path
 * the wheels call, also sends ValueChanged.
 */
#include "platform/ui/DatePicker.h"

#include "platform/base/Clock.h"
#include "platform/ui/DatePickerWheels.h"

#include <algorithm>
#include <cmath>

namespace ui {

// A frame without a size keeps its origin and takes the default 320 x 216.
DatePicker::DatePicker(const Rect& frame)
    : Control(frame.size.isEmpty() ? Rect{frame.origin, kSize} : frame), date_(base::Clock::current().now()) {}

DatePicker::~DatePicker() = default;

std::shared_ptr<DatePicker> DatePicker::create(const Rect& frame) { return std::make_shared<DatePicker>(frame); }

void DatePicker::setMode(DatePickerMode mode) {
    mode_ = mode;
    if (mode_ == DatePickerMode::Date && !wheels_) {
        wheels_ = std::make_shared<DatePickerWheels>(*this);
        const auto& picker = wheels_->pickerView();
        // The picker view is given only weak pointers, so wheels_ is what keeps its data source
        // and delegate alive.
        picker->setDataSource(std::weak_ptr<PickerViewDataSource>(wheels_));
        picker->setDelegate(std::weak_ptr<PickerViewDelegate>(wheels_));
        picker->setFrame(bounds());
        addSubview(picker);
    } else if (mode_ != DatePickerMode::Date && wheels_) {
        wheels_->pickerView()->removeFromSuperview();
        wheels_.reset();
    }
    showDateOnWheels();
}

void DatePicker::setLocale(std::string locale) {
    locale_ = std::move(locale);
    showDateOnWheels();
}

void DatePicker::showDateOnWheels() {
    if (wheels_) wheels_->showDate();
}

void DatePicker::layoutSubviews() {
    Control::layoutSubviews();
    if (wheels_) wheels_->pickerView()->setFrame(bounds());
}

double DatePicker::clamped(double date) const {
    if (minimumDate_) date = std::max(date, *minimumDate_);
    // The maximum is applied last and so wins if the bounds cross: with minimum 200 and maximum
    // 100, a date of 150 becomes 100.
    if (maximumDate_) date = std::min(date, *maximumDate_);
    return date;
}

void DatePicker::setDate(double secondsSince1970, bool) {
    if (!std::isfinite(secondsSince1970)) return;
    date_ = clamped(secondsSince1970);
    setNeedsDisplay();
    showDateOnWheels();
}

void DatePicker::setMinimumDate(std::optional<double> date) {
    // A non-finite value removes the bound, just as nullopt does.
    minimumDate_ = date && std::isfinite(*date) ? date : std::nullopt;
    date_ = clamped(date_);
    // Needed even when the date did not move, because the bounds decide which years the wheels
    // list.
    showDateOnWheels();
}

void DatePicker::setMaximumDate(std::optional<double> date) {
    maximumDate_ = date && std::isfinite(*date) ? date : std::nullopt;
    date_ = clamped(date_);
    showDateOnWheels();
}

void DatePicker::setMinuteInterval(int minutes) {
    // For example, 15 is accepted, while 7 leaves the old interval in place.
    if (minutes >= 1 && minutes <= 30 && 60 % minutes == 0) minuteInterval_ = minutes;
}

void DatePicker::setCountDownDuration(double seconds) {
    // The upper limit is 23 hours 59 minutes, 86340 seconds.
    if (std::isfinite(seconds)) countDownDuration_ = std::clamp(seconds, 0.0, 23 * 3600.0 + 59 * 60.0);
}

void DatePicker::selectDateAsUser(double secondsSince1970) {
    if (!std::isfinite(secondsSince1970)) return;
    double chosen = clamped(secondsSince1970);
    // Compared after clamping: a choice beyond the maximum while the date already sits there sends
    // nothing.
    if (chosen == date_) return;
    date_ = chosen;
    setNeedsDisplay();
    showDateOnWheels();
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

Size DatePicker::sizeThatFits(Size) const { return kSize; }

} // namespace ui
