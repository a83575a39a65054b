#pragma once

// Plants a marker value in what a log may be handed (JSON values, free texts, pairs, headers, XML, addresses, JSON in
// texts) and says, from the planting alone, whether the log rule must show it: only where it stands under a key of
// the allow-list as a plain value of that key's kind (or as a segment of a clean address's path). Shared by the
// property test and the log rule's fuzz target, which draws its choices from the fuzzer's bytes.

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"

namespace logplanting {

// A value that fits the shape of an id, a state and a word of a text, and no other kind's.
inline constexpr std::string_view kMarker = "Qz7Mark3r";

// Where the choices come from.
class Choices {
public:
    virtual ~Choices() = default;
    // A number in [0, count).
    virtual std::size_t pick(std::size_t count) = 0;
    bool chance() { return pick(2) == 1; }
    template <class T, std::size_t N>
    const T& one(const T (&items)[N]) {
        return items[pick(N)];
    }
};

class RandomChoices : public Choices {
public:
    explicit RandomChoices(std::uint32_t seed) : engine_(seed) {}
    std::size_t pick(std::size_t count) override {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(engine_);
    }

private:
    std::mt19937 engine_;
};

// Choices read from bytes, one a choice; 0 once they run out.
class ByteChoices : public Choices {
public:
    explicit ByteChoices(std::string_view bytes) : bytes_(bytes) {}
    std::size_t pick(std::size_t count) override {
        if (at_ >= bytes_.size()) return 0;
        return static_cast<unsigned char>(bytes_[at_++]) % count;
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// Keys by what the rule does with the marker under them. The kinds are the allow-list's, as its header states them.
struct PlantingKey {
    const char* key;
    bool shows; // the key is on the list and the marker has its kind's shape
    bool text;  // a text key: a value in braces is read again as a text
    bool escapedShows = false; // read with JSON's escapes undone (between double quotes), the key shows
    bool escapedText = false;  // and is a text key
};

// Allowed keys whose kind the marker fits: ids, states and texts.
inline constexpr PlantingKey kShowingKeys[] = {
    {"order_id", true, false}, {"product_id", true, false}, {"nu", true, false},          {"status", true, false},
    {"pay_type", true, false}, {"size", true, false},       {"title", true, true},        {"product_name", true, true},
    {"description", true, true},
};
// Allowed keys whose kind the marker does not fit: amounts, counts, times, phones, addresses, lists of records.
inline constexpr PlantingKey kMisfitKeys[] = {
    {"price", false, false},  {"total_price", false, false}, {"count", false, false},  {"page_num", false, false},
    {"create_time", false, false}, {"mobile", false, false}, {"image_url", false, false}, {"data", false, false},
};
// Keys off the list: credentials, personal values, keys of the hostile run, the envelope's keys away from its top.
inline constexpr PlantingKey kHiddenKeys[] = {
    {"token", false, false},        {"sign", false, false},          {"x-api-key", false, false},
    {"pin", false, false},          {"ticket", false, false},        {"jsapi_ticket", false, false},
    {"tokenValue", false, false},   {"auth_key", false, false},      {"appKey", false, false},
    {"access_token_v2", false, false}, {"sign_str", false, false},   {"pwd_md5", false, false},
    {"code", false, false},         {"message", false, false},       {"msg", false, false},
    {"name", false, false},         {"nick_name", false, false},     {"prepay_id", false, false},
    {"Authorization", false, false}, {"secret_kvr", false, false},   {"openid", false, false},
    {"password", false, false},     {"verify_code", false, false},   {"invitation_code", false, false},
    {"device_id", false, false},    {"real_name", false, false},     {"address_detail", false, false},
};
// Look-alikes of allowed keys: other case, full width, a zero-width or soft hyphen inside, an escape, a percent
// escape, mathematical letters. None of them is on the list.
inline constexpr PlantingKey kLookAlikeKeys[] = {
    {"Order_id", false, false},
    {"ORDER_ID", false, false},
    {"\xEF\xBD\x8F\xEF\xBD\x92\xEF\xBD\x84\xEF\xBD\x85\xEF\xBD\x92_\xEF\xBD\x89\xEF\xBD\x84", false, false},
    {"order\xE2\x80\x8B_id", false, false},
    {"tit\xC2\xADle", false, false},
    {"\\u006frder_id", false, false, true},
    {"\\u0074itle", false, false, true, true},
    {"order%5Fid", false, false},
    {"\xF0\x9D\x90\xAD\xF0\x9D\x90\xA2\xF0\x9D\x90\xAD\xF0\x9D\x90\xA5\xF0\x9D\x90\x9E", false, false},
};

inline const PlantingKey& anyKey(Choices& choices) {
    switch (choices.pick(4)) {
    case 0: return choices.one(kShowingKeys);
    case 1: return choices.one(kMisfitKeys);
    case 2: return choices.one(kHiddenKeys);
    default: return choices.one(kLookAlikeKeys);
    }
}

// Keys that hold a structure: walked when on the list, hidden as "<object N>" when not.
struct Container {
    const char* key;
    bool walked;
};
inline constexpr Container kContainers[] = {
    {"data", true},  {"items", true},  {"list", true},      {"title", true},    {"products", true},
    {"ext", false},  {"payload", false}, {"sign", false},   {"extra", false},   {"Data", false},
};
// Text keys, on the list or not, for texts that hold the marker.
inline constexpr PlantingKey kTextCarriers[] = {
    {"title", true, true},   {"description", true, true}, {"product_name", true, true},
    {"remark", false, false}, {"content", false, false},  {"message", false, false}, {"Title", false, false},
};

struct Planted {
    base::Json json;  // a JSON value holding the marker (when `isJson`)
    std::string text; // or a free text holding it
    bool isJson = true;
    bool envelope = false;
    bool mustShow = false;
    bool mayHide = false; // showing is expected but not certain (the text was escaped into another)
    // How many times the rule reads a text again on its way to the marker (a text key's value read as a free text,
    // a text parsed as JSON, a structure in a text parsed as JSON); past LoggedValues::kMaxRereads the marker shows
    // as its text's size.
    std::size_t rereads = 0;
    bool nested = false; // in a JSON value, the marker stands in a list or object under one of its keys
    std::string form;

    // Whether the marker must show when the planting is read `offset` times again before it is reached.
    bool sureToShow(std::size_t offset) const { return mustShow && !mayHide && rereads + offset <= 4; } // what was planted, to name a failure
};

// An address holding the marker: only in a clean address's path does it show.
inline std::string plantedAddress(Choices& choices, bool& shows) {
    const std::string m(kMarker);
    const std::string addresses[] = {
        "https://user:" + m + "@h.example/p",
        "https://" + m + ":pw@h.example/p",
        "https://h.example/p?t=" + m,
        "https://h.example/p#" + m,
        "https://user:" + m + "%2Fx@h.example/p",
        "https://user:" + m + "%3Fx@h.example/p",
        "https://user:" + m + "%23x@h.example/p",
        "https:\\x2F\\x2Fuser:" + m + "@h.example/p",
        "https:use\nr:" + m + "@h/p",
        "http:/user:" + m + "@h/p",
        "https:\\\\user:" + m + "@h/p",
        "https:///user:" + m + "@h/p",
        "https://a@b:" + m + "@h/p",
        "https://u:1/" + m + "@h/p",
        "weixin://oauth?code=" + m + "&state=1",
        "https://h.example/r/tel://user:" + m + "@x",
        "https://h.example/" + m + "/x",
    };
    const std::size_t which = choices.pick(std::size(addresses));
    shows = which + 1 == std::size(addresses);
    return addresses[which];
}

// A free text holding the marker in one of the forms a text may give a value.
inline Planted plantText(Choices& choices, int depth);

// A JSON value holding the marker. `plainTexts`: no texts that hold JSON or forms of their own (for JSON written in a
// text, whose quoted texts are read with their escapes).
inline Planted plantJson(Choices& choices, int depth, bool top, bool plainTexts = false) {
    const std::string m(kMarker);
    Planted planted;
    base::Json value = base::Json::object();
    // Neighbours a reply has around what matters.
    if (choices.chance()) value["order_id"] = 3004;
    if (choices.chance()) value["remark"] = "周末送货";
    std::size_t form = choices.pick(depth >= 3 ? 3 : 7);
    if (plainTexts && (form == 4 || form == 5)) form = 3;
    switch (form) {
    case 0: { // the marker under a key
        const PlantingKey& key = anyKey(choices);
        value[key.key] = m;
        planted.mustShow = key.shows;
        planted.rereads = key.text ? 1 : 0;
        planted.form = std::string("\"") + key.key + "\": marker";
        break;
    }
    case 1: { // in a list under a key, or in a list in a list
        const PlantingKey& key = anyKey(choices);
        value[key.key] = choices.chance() ? base::Json::array({m}) : base::Json::array({1, base::Json::array({m})});
        planted.mustShow = key.shows;
        planted.rereads = key.text ? 1 : 0;
        planted.nested = true;
        planted.form = std::string("\"") + key.key + "\": [marker]";
        break;
    }
    case 2: { // the envelope's own keys, at its top or not
        const bool envelope = top && choices.chance();
        const char* key = choices.chance() ? "code" : (choices.chance() ? "message" : "msg");
        value[key] = m;
        planted.envelope = envelope;
        planted.mustShow = envelope;
        planted.rereads = std::string_view(key) == "code" ? 0 : 1;
        planted.form = std::string("\"") + key + (envelope ? "\" at an envelope's top" : "\" in no envelope");
        break;
    }
    case 3: { // nested in an object or a list under a container
        const Container& container = choices.one(kContainers);
        Planted inner = plantJson(choices, depth + 1, false, plainTexts);
        value[container.key] = choices.chance() ? inner.json : base::Json::array({inner.json});
        planted.mustShow = container.walked && inner.mustShow;
        planted.mayHide = inner.mayHide;
        planted.rereads = inner.rereads;
        planted.nested = true;
        planted.form = std::string("\"") + container.key + "\": { " + inner.form + " }";
        break;
    }
    case 4: { // JSON written into a text under a text key (and so on, once or twice)
        const PlantingKey& carrier = choices.one(kTextCarriers);
        Planted inner = plantJson(choices, depth + 1, false);
        value[carrier.key] = base::writeJson(inner.json);
        planted.mustShow = carrier.shows && inner.mustShow;
        planted.mayHide = inner.mayHide;
        planted.rereads = 1 + inner.rereads;
        planted.form = std::string("\"") + carrier.key + "\": \"JSON of { " + inner.form + " }\"";
        break;
    }
    case 5: { // a free text under a text key
        const PlantingKey& carrier = choices.one(kTextCarriers);
        Planted inner = plantText(choices, depth + 1);
        value[carrier.key] = inner.text;
        planted.mustShow = carrier.shows && inner.mustShow;
        planted.mayHide = inner.mayHide;
        planted.rereads = 1 + inner.rereads;
        planted.form = std::string("\"") + carrier.key + "\": text of ( " + inner.form + " )";
        break;
    }
    default: { // an address under an address key or another key
        bool shows = false;
        const std::string address = plantedAddress(choices, shows);
        const bool addressKey = choices.chance();
        value[addressKey ? "image_url" : "redirect"] = address;
        planted.mustShow = addressKey && shows;
        planted.form = std::string(addressKey ? "\"image_url\"" : "\"redirect\"") + ": " + address;
        break;
    }
    }
    planted.json = std::move(value);
    return planted;
}

inline Planted plantText(Choices& choices, int depth) {
    const std::string m(kMarker);
    Planted planted;
    planted.isJson = false;
    std::string form;
    const std::size_t which = choices.pick(depth >= 3 ? 15 : 17);
    const PlantingKey& key = anyKey(choices);
    const std::string k = key.key;
    // A pair's value under a text key is read again as a text.
    planted.rereads = key.text || (which == 5 && key.escapedText) ? 1 : 0;
    switch (which) {
    case 0:
        form = "a=1&" + k + "=" + m + "&b=2";
        planted.mustShow = key.shows;
        break;
    case 1:
        form = k + ": " + m + "\n";
        planted.mustShow = key.shows;
        break;
    case 2:
        form = k + ":" + m;
        planted.mustShow = key.shows;
        break;
    case 3:
        form = k + " => " + m + "\n";
        planted.mustShow = key.shows;
        break;
    case 4:
        form = "[" + k + "] => " + m + "\n";
        planted.mustShow = key.shows;
        break;
    case 5:
        // Between double quotes a key is spelt with JSON's escapes: "\u006frder_id" is "order_id".
        form = "\"" + k + "\": \"" + m + "\", \"n\": 1";
        planted.mustShow = key.shows || key.escapedShows;
        break;
    case 6:
        form = "<" + k + ">" + m + "</" + k + ">";
        planted.mustShow = key.shows;
        break;
    case 7:
        form = "<item " + k + "=\"" + m + "\"/>";
        planted.mustShow = key.shows;
        break;
    case 8:
        form = k + "={" + m + "}";
        planted.mustShow = key.shows && key.text;
        break;
    case 9:
        form = k + "\xEF\xBC\x9D" + m; // full-width "="
        planted.mustShow = key.shows;
        break;
    case 10:
        form = k + "\xEF\xBC\x9A" + m; // full-width ":"
        planted.mustShow = key.shows;
        break;
    case 11:
        form = choices.one({"Authorization: Basic ", "Authorization: Bearer ", "X-Auth-Token: ", "Set-Cookie: a=1; t=",
                            "Cookie: s=", "Bearer ", "Authorization:Basic ", "Authorization =Bearer "}) +
               m + "; c=d\n";
        planted.mustShow = false;
        break;
    case 12:
        form = "'" + k + "': '" + m + "'";
        planted.mustShow = key.shows;
        break;
    case 13:
        form = k + " = \"" + m + "\";";
        planted.mustShow = key.shows;
        break;
    case 14: {
        bool shows = false;
        form = plantedAddress(choices, shows);
        planted.mustShow = shows;
        planted.rereads = 0;
        break;
    }
    case 15: { // JSON standing in the text
        Planted inner = plantJson(choices, depth + 1, false, true);
        form = base::writeJson(inner.json, choices.chance());
        planted.mustShow = inner.mustShow;
        planted.mayHide = inner.mayHide;
        // Its members are read as pairs; a list or an object under one is parsed as JSON again.
        planted.rereads = inner.rereads + (inner.nested ? 1 : 0);
        planted.form = "JSON { " + inner.form + " } in a text";
        break;
    }
    default: { // a text under a key of a form, in a text
        const PlantingKey& carrier = choices.one(kTextCarriers);
        Planted inner = plantText(choices, depth + 1);
        // Written between double quotes with JSON's escapes, which a reader undoes.
        std::string quoted;
        for (const char c : inner.text) {
            if (c == '"' || c == '\\') quoted += '\\';
            if (c == '\n') {
                quoted += "\\n";
            } else {
                quoted += c;
            }
        }
        form = std::string(carrier.key) + "=\"" + quoted + "\"";
        planted.mustShow = carrier.shows && inner.mustShow;
        planted.mayHide = inner.mayHide;
        planted.rereads = 1 + inner.rereads;
        planted.form = std::string(carrier.key) + "=\"" + inner.form + "\"";
        break;
    }
    }
    if (planted.form.empty()) planted.form = form;
    // Words around it, on lines of their own or not.
    planted.text = std::string(choices.chance() ? "订单 3004 已发货 " : "note\n") + form +
                   (choices.chance() ? " 谢谢。" : "\nend");
    return planted;
}

} // namespace logplanting
