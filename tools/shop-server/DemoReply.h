#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/base/Json.h"
#include "tools/shop-server/DemoEnvelope.h"
#include "tools/shop-server/DemoInput.h"

// Helpers of the demo's own routes (what a client sends is read by DemoInput).
// A form field of at most 18 digits (an id, a count) as a number; nothing for anything else.
std::optional<std::int64_t> demoFormInteger(const std::map<std::string, std::string>& form, const char* key);
// An id given as an integer number or a text of digits; 0 for anything else.
std::int64_t demoJsonInteger(const base::Json& value);
// An amount in yuan as the shop writes it ("188", "99.5", "0.005" rounded half up) in fen; nothing for anything else.
std::optional<std::int64_t> demoAmountFen(const std::string& text);
// An amount given as such a text or as a number, in fen; nothing for anything else (a number beyond any price among it).
std::optional<std::int64_t> demoJsonFen(const base::Json& value);
// An amount in fen as the shop's lists write a price: whole yuan without decimals ("128"), else as few decimals as
// it needs ("99.5", "49.95").
std::string demoPriceText(std::int64_t fen);
// A JSON file's value; discarded (not an object or array) when it is missing or malformed.
base::Json demoReadJsonFile(const std::filesystem::path& file);
std::int64_t demoNowMilliseconds();
// A moment (milliseconds since 1970) as a `std::strftime` format writes it in the machine's time zone, as the app
// shows dates ("%Y-%m-%d %H:%M").
std::string demoLocalTime(std::int64_t milliseconds, const char* format);
// A local "yyyy-MM-dd HH:mm:ss" moment, or the midnight starting a "yyyy-MM-dd" day, in milliseconds; nothing for any
// other text.
std::optional<std::int64_t> demoLocalMoment(const std::string& text);
// Moves every moment under one of `keys`, anywhere in `value`, by `by` milliseconds: a whole number or a text of
// digits keeps its kind. A seed's moments are moved by its age (DemoStore::seedAge) so they are as old at every
// start as when it was recorded.
void demoShiftMoments(base::Json& value, const std::set<std::string>& keys, std::int64_t by);
// Text as it stands in an HTML page's text or attribute value (&, <, > and " escaped).
std::string demoHtmlEscaped(const std::string& text);
// A page of the shop's own (UTF-8, the phone's width): `title` and `body` as they are, `style` when not empty.
std::string demoHtmlPage(const std::string& title, const std::string& style, const std::string& body);
