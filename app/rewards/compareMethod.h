#pragma once

#include <memory>
#include <string>

// One day of the wallet's sign-in calendar as the calendar sorts it: the day's time stamp in milliseconds as "%f"
// text and its signed-in mark as "0" or "1". Records order by the plain text comparison of their times, which is
// the order in time for the server's 13-digit millisecond stamps.
class compareMethod {
public:
    static std::shared_ptr<compareMethod> compareMethodWithTime(const std::string& time, const std::string& isCheck);

    // <0, 0 or >0 as `time` sorts before, with or after the other's.
    int compareMethodWith(const compareMethod& other) const;
    // "%@ %@" of time and isCheck.
    std::string description() const;

    std::string time;
    std::string isCheck;
};
