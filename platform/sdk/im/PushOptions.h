#pragma once

#include <string>

namespace sdk::im {

// How pushes for new messages are shown on the lock screen.
enum class PushDisplayStyle {
    SimpleBanner = 0,   // "you have a new message"
    MessageSummary = 1, // sender and a summary of the message
};

struct PushOptions {
    PushDisplayStyle displayStyle = PushDisplayStyle::SimpleBanner;
    std::string nickname; // the name others' pushes show for this account
    bool noDisturbing = false;
    int noDisturbingStartHour = -1; // 0-23, -1 when unset
    int noDisturbingEndHour = -1;

    friend bool operator==(const PushOptions&, const PushOptions&) = default;
};

} // namespace sdk::im
