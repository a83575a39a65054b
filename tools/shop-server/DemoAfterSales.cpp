/*
 * Keeps after-sales applications in memory as one JSON array, newest first, filled from a fixture
 * file and then by the shoppers' requests. A received order line is what an application is for:
 * apply files it as already approved, addWaybill moves it on to the returning state, and steps and
 * applications show its history and summary. `mutex_` guards the array and the running service
 * number in the request handlers, which list the shopper's orders before they take it. Each entry
 * carries its owner under kOwnerKey, and lookups compare it, so a foreign application is answered
 * like a missing one.
 */
#include "tools/shop-server/DemoAfterSales.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "tools/shop-server/DemoCarrier.h"
#include "tools/shop-server/DemoOrders.h"
#include "tools/shop-server/DemoOwnerCheck.h"
#include "tools/shop-server/DemoProfile.h"
#include "tools/shop-server/DemoReply.h"
#include "tools/shop-server/DemoStore.h"

namespace {

using Json = base::Json;

// An application's description in characters, and the fields of its up to three photos' addresses.
constexpr DemoInput::Text kApplicationText = {"问题描述", 300};
// The form fields read for photos; apply refuses a form that has `img3`, so a longer list here
// needs that check changed too.
constexpr const char* kApplicationPhotos[] = {"img0", "img1", "img2"};
// The one service the shop offers on an application: return for repair or exchange (1).
constexpr DemoInput::Number kServiceType = {"服务类型", 1, 1};

constexpr const char* kSubmitted = "您的售后申请已提交，等待客服审核";
// The short status shown in the list; the step filed beside it uses approvedText, which adds the
// address to send the goods to.
constexpr const char* kAwaitingReturnText = "审核通过，请寄回商品";
constexpr const char* kReturningText = "商品寄回中";

std::string approvedText() { return std::string("审核通过，请将商品寄回：") + DemoAfterSales::kReturnAddress; }

std::string returnedText(const DemoCarrier& carrier, const std::string& number) {
    return "已寄回商品，" + carrier.shortName + "单号" + number;
}

// The time is stored as text, so code that compares times turns it back with demoJsonInteger
// first.
Json step(std::int64_t at, const std::string& text) { return {{"time", std::to_string(at)}, {"desc", text}}; }

// Accepts 5 to 20 ASCII letters and digits: "AB123" passes, "AB12" is too short and "AB-123" has a
// wrong character. The plain range tests do not depend on the locale, and the bytes of any
// non-ASCII character fail them.
bool isWaybillNumber(const std::string& number) {
    if (number.size() < 5 || number.size() > 20) return false;
    for (const char c : number) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    }
    return true;
}

} // namespace

// Builds the seeded applications in three passes: index the member's received order lines, turn
// each usable seed entry into an application for one of them, then sort, number and reverse the
// result. It takes no lock, and routes are only added by install.
DemoAfterSales::DemoAfterSales(testing::ShopServer& server, DemoStore& store, const std::filesystem::path& fixtures)
    : server_(server), store_(store) {
    const Json seed = demoReadJsonFile(fixtures / "afterSales" / "list.json");
    // A seed that is not a JSON object gives an empty list, and the shop starts without
    // applications.
    const Json list = seed.is_object() ? seed.value("data", Json::array()) : Json::array();
    // Added to each seeded step's time below, which moves a whole history by the same amount and
    // keeps the distances between its steps.
    const std::int64_t age = store_.seedAge(seed);
    // The member's received order lines, which the seeded applications are for.
    std::map<std::int64_t, Json> lines;
    for (const auto& order : store_.orders().list(store_.ownerCheck().member()).data) {
        if (order.value("status", -1) != DemoStore::kReceived) continue;
        for (const auto& line : order.value("items", Json::array())) {
            Json named = line;
            // Order lines do not hold their order's number, so it is copied in for the application
            // built from the line later.
            named["order_no"] = order.value("order_no", "");
            lines[line.value("order_item_id", std::int64_t{0})] = std::move(named);
        }
    }
    std::vector<Json> seeded;
    for (const auto& entry : list.is_array() ? list : Json::array()) {
        const std::int64_t lineId = entry.is_object() ? demoJsonInteger(entry.value("order_item_id", Json())) : 0;
        const auto line = lines.find(lineId);
        const Json given = entry.is_object() ? entry.value("steps", Json::array()) : Json::array();
        // Skips an entry whose line is not among the received ones, that has no steps, or whose
        // line already has an application. The steps must not be empty because front() and back()
        // are read further down.
        if (line == lines.end() || !given.is_array() || given.empty() || lineApplied(lineId)) continue;
        const int state = entry.value("state", 0);
        Json steps = Json::array();
        Json waybill;
        for (const auto& seedStep : given) {
            const std::int64_t at = demoJsonInteger(seedStep.value("time", Json())) + age;
            const std::string kind = seedStep.value("step", "");
            // Null for an unknown code; a "returned" step then falls to the last branch, keeps the
            // seed's own words and records no waybill.
            const auto* carrier = DemoCarrier::byCode(seedStep.value("logistics_com", ""));
            const std::string number = seedStep.value("logistics_no", "");
            if (kind == "submitted") {
                steps.push_back(step(at, kSubmitted));
            } else if (kind == "approved") {
                steps.push_back(step(at, approvedText()));
            } else if (kind == "returned" && carrier) {
                steps.push_back(step(at, returnedText(*carrier, number)));
                waybill = {{"logistics_com", carrier->code}, {"logistics_no", number}};
            } else {
                steps.push_back(step(at, seedStep.value("desc", "")));
            }
        }
        // What the application says it is at: the two waiting states in the shop's words, any other its latest step.
        const std::string status = state == kAwaitingReturn ? kAwaitingReturnText
                                   : state == kReturning    ? kReturningText
                                                            : steps.back().value("desc", "");
        // Entries of a braced list are evaluated from left to right, so `request_time` reads the
        // first step before `steps` is moved away. Keep `steps` after it.
        Json application = {{"order_no", line->second.value("order_no", "")},
                            {"order_item_id", lineId},
                            {"product_name", line->second.value("product_name", "")},
                            {"status_desc", status},
                            {"state", state},
                            {"request_time", steps.front().value("time", "")},
                            {"product_image", line->second.value("thumbnail", "")},
                            {"glass_lens_image", line->second.value("lens_thumb_url", "")},
                            {"steps", std::move(steps)},
                            // The applications of a fresh shop are the member's, like its orders.
                            {kOwnerKey, store_.ownerCheck().member().id()}};
        // Added only when a returned step named a known carrier, so the key is absent otherwise.
        if (!waybill.is_null()) application["waybill"] = std::move(waybill);
        seeded.push_back(std::move(application));
        // Filed here as well because lineApplied searches this array: a second seed entry for the
        // same line is then skipped. The array is replaced once the entries are numbered.
        applications_.push_back(seeded.back());
    }
    // Numbered in the order they were filed; listed newest first.
    std::stable_sort(seeded.begin(), seeded.end(), [](const Json& a, const Json& b) {
        return demoJsonInteger(a["request_time"]) < demoJsonInteger(b["request_time"]);
    });
    for (auto& application : seeded) {
        // Numbers rise with the filing time, and the list is turned round afterwards: three
        // applications get serials n, n + 1 and n + 2 and are listed with n + 2 first.
        application["service_no"] = serviceNumber(demoJsonInteger(application["request_time"]), nextService_++);
    }
    std::reverse(seeded.begin(), seeded.end());
    applications_ = Json(std::move(seeded));
}

// Joins SH, the local date of filing and five digits: serial 7 ends in 00007, and serial 100003
// wraps round to 00003. The serial does not start again with a new day.
std::string DemoAfterSales::serviceNumber(std::int64_t filedAt, std::int64_t serial) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05lld", static_cast<long long>(serial % 100000));
    return "SH" + demoLocalTime(filedAt, "%Y%m%d") + digits;
}

// Looks through the applications of all shoppers and in any state, so a line that was applied for
// once counts for good while its entry is kept. Request handlers call it with `mutex_` held.
bool DemoAfterSales::lineApplied(std::int64_t orderItemId) const {
    for (const auto& entry : applications_) {
        if (demoJsonInteger(entry.value("order_item_id", Json())) == orderItemId) return true;
    }
    return false;
}

// Returns a pointer into `applications_`, so it may be used only while `mutex_` is held and before
// anything is inserted, which can move the entries.
Json* DemoAfterSales::application(const std::string& serviceNo, std::int64_t owner) {
    for (auto& entry : applications_) {
        if (entry.value("service_no", "") == serviceNo && entry.value(kOwnerKey, std::int64_t{0}) == owner) return &entry;
    }
    return nullptr;
}

testing::ShopServer::Reply DemoAfterSales::paidOrders(const DemoShopper& shopper) {
    const Json orders = store_.orders().list(shopper).data;
    std::lock_guard lock(mutex_);
    Json paid = Json::array();
    for (const auto& order : orders) {
        const int status = order.value("status", -1);
        // A range test: any status value lying between the two constants is listed too. This is
        // wider than what apply accepts, which is received orders only, so a line listed here as
        // not applied for can still be refused there.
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

testing::ShopServer::Reply DemoAfterSales::applications(const DemoShopper& shopper) {
    const std::int64_t owner = shopper.id();
    std::lock_guard lock(mutex_);
    // The shopper's own, newest first, as the shop lists them (the seed is too).
    Json listed = Json::array();
    for (const auto& stored : applications_) {
        if (stored.value(kOwnerKey, std::int64_t{0}) != owner) continue;
        // Works on a copy, since the erased keys are still needed in the stored entry: the owner
        // for lookups and the steps for the detail route.
        Json entry = stored;
        entry.erase(kOwnerKey);
        entry.erase("steps");
        entry.erase("images");
        entry.erase("waybill");
        listed.push_back(std::move(entry));
    }
    return demoEnvelope(server_, listed);
}

// Checks the form first, then the photos, then the order, and last whether the line is free.
// Nothing is changed until all of them pass, so a refused application uses up no service number.
testing::ShopServer::Reply DemoAfterSales::apply(const testing::RecordedRequest& request, const DemoShopper& shopper) {
    const auto& form = request.form;
    const std::string orderNo = request.field("order_no").value_or("");
    const auto lineId = demoFormInteger(form, "order_item_id");
    const std::string description = request.field("desc").value_or("");
    if (!DemoInput::formNumber(form, "type", kServiceType)) return demoEnvelope(server_, nullptr, kRefused, "请选择服务类型");
    if (description.empty()) return demoEnvelope(server_, nullptr, kRefused, "问题描述需在1到300字之间");
    if (auto refusal = DemoInput::textRefusal(description, kApplicationText)) {
        return demoEnvelope(server_, nullptr, kRefused, *refusal);
    }
    // Without this check a fourth photo would be dropped silently, because only the three known
    // fields are read.
    if (form.count("img3")) return demoEnvelope(server_, nullptr, kRefused, "最多可上传三张照片");
    // The photos are the shopper's own uploads, which the shop holds: an address anywhere else is refused.
    for (const char* key : kApplicationPhotos) {
        const auto url = request.field(key);
        const auto path = url ? DemoProfile::uploadPath(*url, server_.rootUrl()) : std::nullopt;
        // A photo field may be absent. One that is present must lead to a path under this server's
        // root address and to a picture kept for this very shopper, so another shopper's upload is
        // refused as well.
        if (url && (!path || !store_.keepsPicture(shopper.id(), *path))) {
            return demoEnvelope(server_, nullptr, kRefused, "图片地址不正确");
        }
    }
    const Json orders = store_.orders().list(shopper).data;
    Json line;
    for (const auto& order : orders) {
        // The line has to belong to the named order and that order must have been received; a line
        // id from another of the shopper's orders finds nothing.
        if (order.value("order_no", "") != orderNo || order.value("status", -1) != DemoStore::kReceived) continue;
        for (const auto& item : order.value("items", Json::array())) {
            if (lineId && item.value("order_item_id", std::int64_t{0}) == *lineId) line = item;
        }
    }
    // Also catches a missing or unreadable line id, as `line` is never set without one. That is
    // why `*lineId` can be read from here on.
    if (!line.is_object()) return demoEnvelope(server_, nullptr, kRefused, "该订单不能申请售后");
    std::lock_guard lock(mutex_);
    // The check and the insertion below share one lock, so of two requests for the same line at
    // the same moment only one is filed.
    if (lineApplied(*lineId)) return demoEnvelope(server_, nullptr, kRefused, "该商品已申请过售后");
    Json images = Json::array();
    for (const char* key : kApplicationPhotos) {
        if (auto url = request.field(key)) images.push_back(*url);
    }
    const std::int64_t now = store_.now();
    const std::string serviceNo = serviceNumber(now, nextService_++);
    // No one reviews a demo application: it starts out awaiting the return, with its history
    // already holding the submitted step and an approval timed 1000 after it.
    Json entry = {{"service_no", serviceNo},
                  {"order_no", orderNo},
                  {"order_item_id", *lineId},
                  {"product_name", line.value("product_name", "")},
                  {"status_desc", kAwaitingReturnText},
                  {"state", kAwaitingReturn},
                  {"request_time", std::to_string(now)},
                  {"product_image", line.value("thumbnail", "")},
                  {"glass_lens_image", line.value("lens_thumb_url", "")},
                  {"images", std::move(images)},
                  {kOwnerKey, shopper.id()},
                  {"steps", Json::array({step(now, kSubmitted), step(now + 1000, approvedText())})}};
    // Goes in at the front to keep the array newest first, as applications lists it without
    // sorting.
    applications_.insert(applications_.begin(), std::move(entry));
    return demoEnvelope(server_, {{"service_no", serviceNo}}, 1, "申请成功");
}

testing::ShopServer::Reply DemoAfterSales::steps(const testing::RecordedRequest& request, const DemoShopper& shopper) {
    const std::int64_t owner = shopper.id();
    std::lock_guard lock(mutex_);
    // An unknown number and another shopper's application get the same refusal, so the answer does
    // not tell which it was.
    const Json* entry = application(request.field("service_no").value_or(""), owner);
    if (!entry) return demoEnvelope(server_, nullptr, kRefused, "服务单不存在");
    return demoEnvelope(server_, entry->value("steps", Json::array()));
}

// Moves an application from awaiting the return to returning. State, status text, waybill and the
// new step change under one lock, so no other handler sees only some of them.
testing::ShopServer::Reply DemoAfterSales::addWaybill(const testing::RecordedRequest& request,
                                                      const DemoShopper& shopper) {
    const std::string number = request.field("logistics_no").value_or("");
    const auto* carrier = DemoCarrier::byCode(request.field("logistics_com").value_or(""));
    if (!carrier) return demoEnvelope(server_, nullptr, kRefused, "请选择快递公司");
    if (!isWaybillNumber(number)) return demoEnvelope(server_, nullptr, kRefused, "物流单号格式不正确");
    const std::int64_t owner = shopper.id();
    std::lock_guard lock(mutex_);
    Json* entry = application(request.field("service_no").value_or(""), owner);
    if (!entry) return demoEnvelope(server_, nullptr, kRefused, "服务单不存在");
    // Lets a waybill in once: the state set below no longer passes this check, so sending the form
    // again is refused and the first waybill stays.
    if (entry->value("state", 0) != kAwaitingReturn) return demoEnvelope(server_, nullptr, kRefused, "该服务单无需寄回商品");
    (*entry)["state"] = kReturning;
    (*entry)["status_desc"] = kReturningText;
    (*entry)["waybill"] = {{"logistics_com", carrier->code}, {"logistics_no", number}};
    (*entry)["steps"].push_back(step(store_.now(), returnedText(*carrier, number)));
    return demoEnvelope(server_, Json::object(), 1, "提交成功");
}

// The handlers hold `this`, so the object has to outlive the routes it adds. The owner check hands
// each of them the shopper, and the first two ignore the request because the shopper alone decides
// their answer.
void DemoAfterSales::install() {
    // The shopper's own orders and applications, through the owner check.
    using Request = testing::RecordedRequest;
    DemoOwnerCheck& owners = store_.ownerCheck();
    owners.route(server_, "order/paiedList",
                 [this](const Request&, const DemoShopper& shopper) { return paidOrders(shopper); });
    owners.route(server_, "afterSales/list",
                 [this](const Request&, const DemoShopper& shopper) { return applications(shopper); });
    owners.route(server_, "afterSales/allpy",
                 [this](const Request& request, const DemoShopper& shopper) { return apply(request, shopper); });
    owners.route(server_, "afterSales/after_sales_detail",
                 [this](const Request& request, const DemoShopper& shopper) { return steps(request, shopper); });
    owners.route(server_, "afterSales/addLogistics_no",
                 [this](const Request& request, const DemoShopper& shopper) { return addWaybill(request, shopper); });
}
