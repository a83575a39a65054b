#pragma once

#include <string>
#include <string_view>
#include <vector>

// A parcel carrier the demo shop knows, by the code the app and the orders use ("shunfeng"): its full name, as a
// parcel's tracking names it ("顺丰速运"), and its short name, as the app's carrier picker and a return's progress
// write it ("顺丰"). One table, so a parcel, a message and a return name a carrier alike.
struct DemoCarrier {
    std::string code;
    std::string name;
    std::string shortName;

    static const std::vector<DemoCarrier>& all();
    // Nothing (nullptr) for a code the shop does not know.
    static const DemoCarrier* byCode(std::string_view code);
};
