/*
 * Turns a "LAT,LON" text into an address by finding the closest entry in a fixed table of streets.
 * A request passes from install to answer, which parses the position, turns down those too far
 * from the centre, and then measures the distance to the table's streets. How near the closest one
 * is decides whether the reply names a street or just a district. No state is kept between
 * requests.
 */
#include "tools/shop-server/DemoGeocoder.h"

#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/media/Location.h"
#include "tools/shop-server/DemoInput.h"

namespace {

struct DemoStreet {
    const char* district;
    const char* street;
    double latitude;
    double longitude;
};

// Streets of the demo's city, at about their middles; every district is named by at least one.
constexpr DemoStreet kDemoStreets[] = {
    {"黄浦区", "南京东路", 31.2367, 121.4800},   {"黄浦区", "人民大道", 31.2307, 121.4728},
    {"黄浦区", "中山东一路", 31.2397, 121.4903}, {"静安区", "南京西路", 31.2295, 121.4530},
    {"静安区", "北京西路", 31.2340, 121.4560},   {"徐汇区", "衡山路", 31.2050, 121.4430},
    {"徐汇区", "漕溪北路", 31.1900, 121.4370},   {"长宁区", "长宁路", 31.2200, 121.4180},
    {"长宁区", "虹桥路", 31.1990, 121.4100},     {"普陀区", "长寿路", 31.2450, 121.4350},
    {"虹口区", "四川北路", 31.2560, 121.4820},   {"杨浦区", "邯郸路", 31.2980, 121.5020},
    {"杨浦区", "四平路", 31.2800, 121.5050},     {"浦东新区", "陆家嘴环路", 31.2380, 121.5020},
    {"浦东新区", "世纪大道", 31.2290, 121.5250}, {"浦东新区", "张江路", 31.2040, 121.5910},
    {"浦东新区", "川沙路", 31.1900, 121.7000},   {"闵行区", "莘松路", 31.1110, 121.3800},
    {"宝山区", "牡丹江路", 31.4050, 121.4890},   {"嘉定区", "城中路", 31.3830, 121.2500},
    {"松江区", "中山中路", 31.0330, 121.2280},   {"青浦区", "城中东路", 31.1500, 121.1200},
    {"奉贤区", "解放东路", 30.9180, 121.4740},   {"金山区", "卫零路", 30.7400, 121.3400},
    {"崇明区", "八一路", 31.6230, 121.3970},
};

constexpr const char* kCity = "上海市";
constexpr double kCentreLatitude = 31.2304; // 人民广场
constexpr double kCentreLongitude = 121.4737;

// A position's degrees as a client writes them, to the millionth (a tenth of a metre); the app sends four places.
constexpr DemoInput::Number kLatitude = {"纬度", -90'000'000, 90'000'000, 1, 6};
constexpr DemoInput::Number kLongitude = {"经度", -180'000'000, 180'000'000, 1, 6};

// The rule bounds the value in whole millionths, so the result is scaled back: "31.2304" is read
// as 31230400 and becomes 31.2304.
std::optional<double> degreesOf(std::string_view text, const DemoInput::Number& rule) {
    const auto millionths = DemoInput::number(text, rule);
    if (!millionths) return std::nullopt;
    return static_cast<double>(*millionths) / 1e6;
}

media::Location positionAt(double latitude, double longitude) {
    media::Location position;
    position.latitude = latitude;
    position.longitude = longitude;
    return position;
}

} // namespace

base::Json DemoGeocoder::answer(const std::optional<std::string_view>& location) {
    // A missing location is treated like one without a comma, which keeps the substr calls below
    // from touching an empty optional. The split is at the first comma; whatever follows it is
    // read as the longitude.
    const auto comma = location ? location->find(',') : std::string_view::npos;
    const auto latitude = comma != std::string_view::npos ? degreesOf(location->substr(0, comma), kLatitude) : std::nullopt;
    const auto longitude =
        comma != std::string_view::npos ? degreesOf(location->substr(comma + 1), kLongitude) : std::nullopt;
    if (!latitude || !longitude) {
        return {{"status", "INVALID_PARAMETERS"}};
    }
    const media::Location asked = positionAt(*latitude, *longitude);
    // Checked before the search, because the search finds some nearest street however far away the
    // position is.
    if (asked.distanceFrom(positionAt(kCentreLatitude, kCentreLongitude)) > kCityRadiusMetres) {
        return {{"status", "ZERO_RESULTS"}};
    }
    const DemoStreet* nearest = nullptr;
    double nearestMetres = std::numeric_limits<double>::infinity();
    for (const auto& street : kDemoStreets) {
        const double metres = asked.distanceFrom(positionAt(street.latitude, street.longitude));
        // The strict comparison keeps the earlier table entry on a tie. The table must not be
        // empty, since nearest is dereferenced after the loop without a check.
        if (metres < nearestMetres) {
            nearest = &street;
            nearestMetres = metres;
        }
    }
    // Street and number start as empty strings, so a position beyond the street radius still gets
    // the same set of keys.
    base::Json components = {{"province", kCity}, {"city", kCity}, {"district", nearest->district},
                             {"street", ""},      {"street_number", ""}};
    std::string address = std::string(kCity) + nearest->district;
    // The cast drops the fraction: 95 metres gives 95 / 30 = 3 and so 1 + 2 * 3 = 7, while the
    // limit of 3000 metres, itself included, gives 201.
    if (nearestMetres <= kStreetRadiusMetres) {
        // Odd house numbers along the street, one every 30 metres from its middle.
        const std::string number = std::to_string(1 + 2 * static_cast<int>(nearestMetres / 30)) + "号";
        components["street"] = nearest->street;
        components["street_number"] = number;
        address += nearest->street + number;
    }
    // The location sent back is the position asked for, not that of the street found.
    return {{"status", "OK"},
            {"result",
             {{"location", {{"lat", *latitude}, {"lng", *longitude}}},
              {"formatted_address", address},
              {"addressComponent", components}}}};
}

void DemoGeocoder::install(testing::ShopServer& server) {
    server.onExternal(kPath, [](const testing::RecordedRequest& request) {
        if (request.method != "GET") return testing::ShopServer::notFound();
        const auto location = request.query.find("location");
        // The view points into the request's own query text, which outlives this call; the reply
        // copies what it needs.
        return testing::ShopServer::json(
            answer(location == request.query.end() ? std::nullopt : std::optional<std::string_view>(location->second)));
    });
}
