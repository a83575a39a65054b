/*
 * Translates between a date picker's seconds and the rows of three wheels. showDate splits the
 * picker's date into year, month and day, reloads the rows and selects the matching ones. A turned
 * wheel comes back through didSelectRow, which rebuilds a date, offers it to the picker and then
 * shows whatever the picker kept.
 */
#include "platform/ui/DatePickerWheels.h"

#include <algorithm>

#include "platform/base/Calendar.h"
#include "platform/base/Clock.h"
#include "platform/ui/DatePicker.h"

namespace ui {

namespace {

// The values are the wheels' component numbers and also index the unit texts in titleForRow.
enum Component { kYear = 0, kMonth = 1, kDay = 2 };

// For February 2024 this asks for day 0 of March and gets 29. A failed conversion falls back to
// 31.
int daysInMonth(int year, int month) {
    // Day 0 of the next month is the last day of this one.
    auto last = base::Calendar::date({year, month + 1, 0, 12, 0, 0, 0, 5});
    auto fields = last ? base::Calendar::components(*last) : std::nullopt;
    return fields ? fields->day : 31;
}

std::optional<int> yearOf(const std::optional<double>& date) {
    if (!date) return std::nullopt;
    auto fields = base::Calendar::components(*date);
    return fields ? std::optional<int>(fields->year) : std::nullopt;
}

} // namespace

// The picker is held by reference and must outlive this object. It connects the data source and
// delegate itself, since weak pointers to this object need its shared owner to exist first.
DatePickerWheels::DatePickerWheels(DatePicker& picker) : picker_(picker), wheels_(PickerView::create()) {}

bool DatePickerWheels::chinese() const { return picker_.locale().starts_with("zh"); }

int DatePickerWheels::firstYear() const { return yearOf(picker_.minimumDate()).value_or(kFirstYear); }

int DatePickerWheels::lastYear() const {
    const int fallback = yearOf(base::Clock::current().now()).value_or(kFirstYear) + kYearsAhead;
    // Never below the first year, so the year wheel keeps at least one row even when the bounds
    // cross.
    return std::max(firstYear(), yearOf(picker_.maximumDate()).value_or(fallback));
}

void DatePickerWheels::showDate() {
    if (auto fields = base::Calendar::components(picker_.date())) {
        year_ = fields->year;
        month_ = fields->month;
        day_ = fields->day;
    }
    // Reloading comes first because the number of year and day rows depends on the bounds and on
    // the month just stored. With a first year of 1900, 2024 is then row 124.
    wheels_->reloadAllComponents();
    wheels_->selectRow(year_ - firstYear(), kYear);
    wheels_->selectRow(month_ - 1, kMonth);
    wheels_->selectRow(day_ - 1, kDay);
}

int DatePickerWheels::numberOfComponents(PickerView&) { return 3; }

int DatePickerWheels::numberOfRows(PickerView&, int component) {
    switch (component) {
    case kYear:
        return lastYear() - firstYear() + 1;
    case kMonth:
        return 12;
    case kDay:
        return daysInMonth(year_, month_);
    default:
        return 0;
    }
}

std::optional<std::string> DatePickerWheels::titleForRow(PickerView&, int row, int component) {
    static const char* const kChineseUnits[] = {"年", "月", "日"};
    if (component < kYear || component > kDay) return std::nullopt;
    const int value = component == kYear ? firstYear() + row : row + 1;
    return std::to_string(value) + (chinese() ? kChineseUnits[component] : "");
}

void DatePickerWheels::didSelectRow(PickerView&, int row, int component) {
    if (component == kYear) year_ = firstYear() + row;
    if (component == kMonth) month_ = row + 1;
    if (component == kDay) day_ = row + 1;
    // Turning from 31 January to February 2024 gives day 29 instead of spilling into March.
    day_ = std::min(day_, daysInMonth(year_, month_));
    auto fields = base::Calendar::components(picker_.date());
    // Starting from the picker's current fields is what preserves the time of day; only year,
    // month and day are replaced.
    base::DateComponents chosen = fields.value_or(base::DateComponents{});
    chosen.year = year_;
    chosen.month = month_;
    chosen.day = day_;
    // If clamping leaves the date unchanged, the picker returns without refreshing the wheels, so
    // the call below has to turn them back.
    if (auto date = base::Calendar::date(chosen)) picker_.selectDateAsUser(*date);
    // The picker may have kept its bounds: the wheels show what it holds now.
    showDate();
}

} // namespace ui
