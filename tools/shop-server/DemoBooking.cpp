#include "tools/shop-server/DemoBooking.h"

#include <cstdio>
#include <ctime>
#include <optional>

#include <nlohmann/json.hpp>

#include "tools/shop-server/DemoReply.h"

namespace {

using base::Json;

// "HH:MM" as minutes from midnight; nothing for anything else.
std::optional<int> minutesOf(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    int hours = 0, minutes = 0;
    char rest = 0;
    if (std::sscanf(value.get<std::string>().c_str(), "%2d:%2d%c", &hours, &minutes, &rest) != 2) return std::nullopt;
    if (hours < 0 || hours > 24 || minutes < 0 || minutes > 59 || hours * 60 + minutes > 24 * 60) return std::nullopt;
    return hours * 60 + minutes;
}

std::optional<DemoBooking::Hours> hoursOf(const Json& store, const char* key) {
    const Json* hours = base::objectForKeyNotNull(store, key);
    if (!hours || !hours->is_object()) return std::nullopt;
    const auto opens = minutesOf(hours->value("opens", Json()));
    const auto closes = minutesOf(hours->value("closes", Json()));
    if (!opens || !closes || *opens >= *closes) return std::nullopt;
    return DemoBooking::Hours{*opens, *closes};
}

std::string clockText(int minutes) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", minutes / 60 % 100, minutes % 60);
    return text;
}

std::string hoursText(const DemoBooking::Hours& hours) {
    return clockText(hours.opens) + "–" + clockText(hours.closes);
}

bool isWeekend(int weekday) { return weekday == 0 || weekday == 6; }

} // namespace

DemoBooking::DemoBooking(const std::filesystem::path& fixtures) {
    const Json list = demoReadJsonFile(fixtures / "booking" / "stores.json");
    if (!list.is_array()) return;
    for (const auto& entry : list) {
        if (!entry.is_object()) continue;
        const auto weekdays = hoursOf(entry, "weekdays");
        const auto weekends = hoursOf(entry, "weekends");
        const std::string name = entry.value("name", Json()).is_string() ? entry["name"].get<std::string>() : "";
        if (!weekdays || !weekends || name.empty()) continue;
        auto text = [&entry](const char* key) {
            const Json* value = base::objectForKeyNotNull(entry, key);
            return value && value->is_string() ? value->get<std::string>() : std::string();
        };
        stores_.push_back({text("id"), name, text("address"), *weekdays, *weekends});
    }
}

std::vector<DemoBooking::Slot> DemoBooking::slots(const Store& store, std::int64_t now) {
    const std::time_t seconds = static_cast<std::time_t>(now / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    // The first minute that is not already begun.
    const int nowMinutes = local.tm_hour * 60 + local.tm_min + (local.tm_sec > 0 || now % 1000 > 0 ? 1 : 0);
    std::vector<Slot> offered;
    for (int day = 0; day < 2; ++day) {
        const Hours& hours = isWeekend((local.tm_wday + day) % 7) ? store.weekends : store.weekdays;
        const int earliest = day == 0 ? nowMinutes + kLeadMinutes : 0;
        std::size_t taken = 0;
        for (int at = hours.opens + kFirstAfterOpeningMinutes;
             at + kTestMinutes <= hours.closes - kBeforeClosingMinutes && taken < kMostPerDay; at += kStepMinutes) {
            if (at < earliest) continue;
            offered.push_back({day, at});
            ++taken;
        }
    }
    return offered;
}

std::string DemoBooking::storesHtml(std::int64_t now) const {
    std::string html;
    for (const auto& store : stores_) {
        const bool sameHours =
            store.weekdays.opens == store.weekends.opens && store.weekdays.closes == store.weekends.closes;
        const std::string hours = sameHours ? "每天 " + hoursText(store.weekdays)
                                            : "周一至周五 " + hoursText(store.weekdays) + "，周末 " +
                                                  hoursText(store.weekends);
        html += "<div class=\"section\" id=\"" + demoHtmlEscaped(store.id) + "\">\n<h3>" + demoHtmlEscaped(store.name) +
                "</h3>\n<p>" + demoHtmlEscaped(store.address) + "</p>\n<p>营业时间：" + hours +
                "</p>\n<p class=\"note\">可预约时段（致电预约热线约定）</p>\n<ul class=\"points\">";
        // Plain lines, not buttons: a time is booked by the hotline, as the page's steps say.
        for (const auto& slot : slots(store, now)) {
            html += std::string("<li>") + (slot.day == 0 ? "今天 " : "明天 ") + clockText(slot.minutes) + "</li>";
        }
        html += "</ul>\n</div>\n";
    }
    return html;
}
