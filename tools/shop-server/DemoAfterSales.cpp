#include "tools/shop-server/DemoAfterSales.h"

#include <cstdio>
#include <ctime>
#include <map>

#include "platform/base/Utf16Text.h"
#include "tools/shop-server/DemoReply.h"
#include "tools/shop-server/DemoSignIn.h"
#include "tools/shop-server/DemoStore.h"

namespace {

using Json = base::Json;

// The carriers the app offers, by the code it sends.
const std::map<std::string, std::string>& carriers() {
    static const std::map<std::string, std::string> names = {
        {"shentong", "申通"}, {"yuantong", "圆通"},    {"zhongtong", "中通"}, {"huitongkuaidi", "汇通"},
        {"yunda", "韵达"},    {"zhaijisong", "宅急送"}, {"tiantian", "天天"}};
    return names;
}

bool isWaybillNumber(const std::string& number) {
    if (number.size() < 5 || number.size() > 20) return false;
    for (const char c : number) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    }
    return true;
}

} // namespace

DemoAfterSales::DemoAfterSales(testing::ShopServer& server, DemoStore& store, const std::filesystem::path& fixtures)
    : server_(server), store_(store) {
    const Json seed = demoReadJsonFile(fixtures / "afterSales" / "list.json");
    const Json list = seed.is_object() ? seed.value("data", Json::array()) : Json::array();
    // The applications of a fresh shop are the member's, like its orders.
    for (const auto& entry : list) {
        if (!entry.is_object()) continue;
        applications_.push_back(entry);
        applications_.back()[kOwnerKey] = DemoSignIn::kMemberUserId;
    }
}

bool DemoAfterSales::lineApplied(std::int64_t orderItemId) const {
    for (const auto& entry : applications_) {
        if (demoJsonInteger(entry.value("order_item_id", Json())) == orderItemId) return true;
    }
    return false;
}

Json* DemoAfterSales::application(const std::string& serviceNo, std::int64_t owner) {
    for (auto& entry : applications_) {
        if (entry.value("service_no", "") == serviceNo && entry.value(kOwnerKey, std::int64_t{0}) == owner) return &entry;
    }
    return nullptr;
}

testing::ShopServer::Reply DemoAfterSales::paidOrders(const testing::RecordedRequest& request) {
    const Json orders = store_.orders(request.form).data;
    std::lock_guard lock(mutex_);
    Json paid = Json::array();
    for (const auto& order : orders) {
        const int status = order.value("status", -1);
        if (status < DemoStore::kAwaitingShipment || status > DemoStore::kReceived) continue;
        Json items = Json::array();
        for (const auto& line : order.value("items", Json::array())) {
            const std::int64_t lineId = line.value("order_item_id", std::int64_t{0});
            items.push_back({{"product_id", line.value("product_id", Json())},
                             {"order_item_id", lineId},
                             {"product_name", line.value("product_name", "")},
                             {"thumbnail", line.value("thumbnail", "")},
                             {"lens_thumb_url", line.value("lens_thumb_url", "")},
                             {"is_applied_service", lineApplied(lineId) ? 1 : 0}});
        }
        paid.push_back({{"order_no", order.value("order_no", "")},
                        {"create_time", order.value("create_time", "")},
                        {"total_count", order.value("total_count", 0)},
                        {"status", status},
                        {"items", std::move(items)}});
    }
    return demoEnvelope(server_, paid);
}

testing::ShopServer::Reply DemoAfterSales::applications(const testing::RecordedRequest& request) {
    const std::int64_t owner = store_.userOf(request.form);
    std::lock_guard lock(mutex_);
    // The shopper's own, newest first, as the shop lists them (the seed is too).
    Json listed = Json::array();
    for (const auto& stored : applications_) {
        if (stored.value(kOwnerKey, std::int64_t{0}) != owner) continue;
        Json entry = stored;
        entry.erase(kOwnerKey);
        entry.erase("steps");
        entry.erase("images");
        entry.erase("waybill");
        listed.push_back(std::move(entry));
    }
    return demoEnvelope(server_, listed);
}

testing::ShopServer::Reply DemoAfterSales::apply(const testing::RecordedRequest& request) {
    const auto& form = request.form;
    const std::string orderNo = request.field("order_no").value_or("");
    const auto lineId = demoFormInteger(form, "order_item_id");
    const std::string description = request.field("desc").value_or("");
    if (request.field("type").value_or("") != "1") return demoEnvelope(server_, nullptr, kRefused, "请选择服务类型");
    if (description.empty() || base::utf16Length(description) > 300) {
        return demoEnvelope(server_, nullptr, kRefused, "问题描述需在1到300字之间");
    }
    if (form.count("img3")) return demoEnvelope(server_, nullptr, kRefused, "最多可上传三张照片");
    const Json orders = store_.orders(form).data;
    Json line;
    for (const auto& order : orders) {
        if (order.value("order_no", "") != orderNo || order.value("status", -1) != DemoStore::kReceived) continue;
        for (const auto& item : order.value("items", Json::array())) {
            if (lineId && item.value("order_item_id", std::int64_t{0}) == *lineId) line = item;
        }
    }
    if (!line.is_object()) return demoEnvelope(server_, nullptr, kRefused, "该订单不能申请售后");
    std::lock_guard lock(mutex_);
    if (lineApplied(*lineId)) return demoEnvelope(server_, nullptr, kRefused, "该商品已申请过售后");
    Json images = Json::array();
    for (const char* key : {"img0", "img1", "img2"}) {
        if (auto url = request.field(key)) images.push_back(*url);
    }
    const std::int64_t now = demoNowMilliseconds();
    const std::time_t seconds = static_cast<std::time_t>(now / 1000);
    std::tm date{};
    gmtime_r(&seconds, &date);
    char serviceNo[32];
    std::snprintf(serviceNo, sizeof serviceNo, "SH%04d%02d%02d%05lld", date.tm_year + 1900, date.tm_mon + 1,
                  date.tm_mday, static_cast<long long>(nextService_++));
    Json entry = {{"service_no", serviceNo},
                  {"order_no", orderNo},
                  {"order_item_id", *lineId},
                  {"product_name", line.value("product_name", "")},
                  {"status_desc", "审核通过，请寄回商品"},
                  {"state", kAwaitingReturn},
                  {"request_time", std::to_string(now)},
                  {"product_image", line.value("thumbnail", "")},
                  {"glass_lens_image", line.value("lens_thumb_url", "")},
                  {"images", std::move(images)},
                  {kOwnerKey, store_.userOf(form)},
                  {"steps", Json::array({{{"time", std::to_string(now)}, {"desc", "您的售后申请已提交，等待客服审核"}},
                                         {{"time", std::to_string(now + 1000)},
                                          {"desc", "审核通过，请将商品寄回：上海市浦东新区张江路88号 Kelvora售后中心"}}})}};
    applications_.insert(applications_.begin(), std::move(entry));
    return demoEnvelope(server_, {{"service_no", serviceNo}}, 1, "申请成功");
}

testing::ShopServer::Reply DemoAfterSales::steps(const testing::RecordedRequest& request) {
    const std::int64_t owner = store_.userOf(request.form);
    std::lock_guard lock(mutex_);
    const Json* entry = application(request.field("service_no").value_or(""), owner);
    if (!entry) return demoEnvelope(server_, nullptr, kRefused, "服务单不存在");
    return demoEnvelope(server_, entry->value("steps", Json::array()));
}

testing::ShopServer::Reply DemoAfterSales::addWaybill(const testing::RecordedRequest& request) {
    const std::string number = request.field("logistics_no").value_or("");
    const auto carrier = carriers().find(request.field("logistics_com").value_or(""));
    if (carrier == carriers().end()) return demoEnvelope(server_, nullptr, kRefused, "请选择快递公司");
    if (!isWaybillNumber(number)) return demoEnvelope(server_, nullptr, kRefused, "物流单号格式不正确");
    const std::int64_t owner = store_.userOf(request.form);
    std::lock_guard lock(mutex_);
    Json* entry = application(request.field("service_no").value_or(""), owner);
    if (!entry) return demoEnvelope(server_, nullptr, kRefused, "服务单不存在");
    if (entry->value("state", 0) != kAwaitingReturn) return demoEnvelope(server_, nullptr, kRefused, "该服务单无需寄回商品");
    (*entry)["state"] = kReturning;
    (*entry)["status_desc"] = "商品寄回中";
    (*entry)["waybill"] = {{"logistics_com", carrier->first}, {"logistics_no", number}};
    (*entry)["steps"].push_back(
        {{"time", std::to_string(demoNowMilliseconds())}, {"desc", "已寄回商品，" + carrier->second + "单号" + number}});
    return demoEnvelope(server_, Json::object(), 1, "提交成功");
}

void DemoAfterSales::install() {
    server_.on("order/paiedList", [this](const testing::RecordedRequest& request) { return paidOrders(request); });
    server_.on("afterSales/list", [this](const testing::RecordedRequest& request) { return applications(request); });
    server_.on("afterSales/allpy", [this](const testing::RecordedRequest& request) { return apply(request); });
    server_.on("afterSales/after_sales_detail",
               [this](const testing::RecordedRequest& request) { return steps(request); });
    server_.on("afterSales/addLogistics_no",
               [this](const testing::RecordedRequest& request) { return addWaybill(request); });
}
