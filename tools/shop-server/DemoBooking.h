#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The eye-test booking of the demo shop's stores ("booking/stores.json" below the fixtures: each store's id, name,
// address and opening hours on weekdays and at weekends). The times a shopper can book are made from the shop's
// clock and each store's hours, in the shop's local time: never in the past, nor at an hour the store is closed.
class DemoBooking {
public:
    // Minutes from midnight.
    struct Hours {
        int opens = 0;
        int closes = 0;
    };
    struct Store {
        std::string id;
        std::string name;
        std::string address;
        Hours weekdays;
        Hours weekends;
    };
    // A time that can be booked: today (0) or tomorrow (1), at minutes from midnight.
    struct Slot {
        int day = 0;
        int minutes = 0;
        bool operator==(const Slot&) const = default;
    };

    // An eye test takes this long, and ends this long before the store closes.
    static constexpr int kTestMinutes = 20;
    static constexpr int kBeforeClosingMinutes = 30;
    // A time is booked at least this long ahead.
    static constexpr int kLeadMinutes = 60;
    // The first time half an hour after opening, the next ones this far apart; at most so many a day.
    static constexpr int kFirstAfterOpeningMinutes = 30;
    static constexpr int kStepMinutes = 150;
    static constexpr std::size_t kMostPerDay = 3;

    // Reads the stores; a missing or broken file, or a store without a name or valid hours, gives none of them.
    explicit DemoBooking(const std::filesystem::path& fixtures);
    const std::vector<Store>& stores() const { return stores_; }

    // The times `store` offers at `now` (milliseconds since 1970): today's after `now` plus the lead, and
    // tomorrow's, each within that day's hours.
    static std::vector<Slot> slots(const Store& store, std::int64_t now);
    // The booking page's sections of the stores at `now`: name, address, hours and the times offered, as a plain list
    // (a time is booked by calling the hotline the page names, so none looks like a button).
    std::string storesHtml(std::int64_t now) const;

private:
    std::vector<Store> stores_;
};
