#include "tools/shop-server/DemoCarrier.h"

const std::vector<DemoCarrier>& DemoCarrier::all() {
    static const std::vector<DemoCarrier> carriers = {
        {"shunfeng", "顺丰速运", "顺丰"},     {"shentong", "申通快递", "申通"},   {"yuantong", "圆通速递", "圆通"},
        {"zhongtong", "中通快递", "中通"},    {"huitongkuaidi", "百世汇通", "汇通"}, {"yunda", "韵达快递", "韵达"},
        {"zhaijisong", "宅急送", "宅急送"}, {"tiantian", "天天快递", "天天"}};
    return carriers;
}

const DemoCarrier* DemoCarrier::byCode(std::string_view code) {
    for (const auto& carrier : all()) {
        if (carrier.code == code) return &carrier;
    }
    return nullptr;
}
