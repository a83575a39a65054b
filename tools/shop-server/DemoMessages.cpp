/*
 * Builds a shopper's message list afresh on each request from the seed file and the order records,
 * keeping nothing between calls. The constructor reads the seed and moves its dates, and install()
 * then gives the route to the owner check, which supplies the shopper for messages(). There the
 * welcome and the order notices are gathered as pairs of moment and message, sorted by moment and
 * reduced to the messages. Orders and parcels come through the answers of DemoOrders, so a notice
 * agrees with the parcel the shopper can look up.
 */
#include "tools/shop-server/DemoMessages.h"

#include <algorithm>
#include <vector>

#include "tools/shop-server/DemoEnvelope.h"
#include "tools/shop-server/DemoOrders.h"
#include "tools/shop-server/DemoOwnerCheck.h"
#include "tools/shop-server/DemoReply.h"
#include "tools/shop-server/DemoStore.h"
#include "tools/shop-server/DemoVouchers.h"

namespace {

using base::Json;

// A message as the message centre reads it, from its sender's part of the seed.
Json message(const Json& sender, std::int64_t id, int type, std::int64_t to, const std::string& content,
             std::int64_t objectId, std::int64_t at, bool read) {
    // `read` sets the status alone. Nothing records that a message was opened, so an order notice
    // is unread (0) on each call and the welcome read (1).
    return {{"message_id", id},
            {"type", type},
            {"from_user_id", demoJsonInteger(sender.value("from_user_id", Json()))},
            {"from_user_name", sender.value("from_user_name", "")},
            {"from_user_avatar", sender.value("from_user_avatar", "")},
            {"to_user_id", to},
            {"title", sender.value("title", "")},
            {"content", content},
            {"object_id", objectId},
            {"detail_url", ""},
            // Shown as it is: the day and the minute.
            {"create_time", demoLocalTime(at, "%Y-%m-%d %H:%M")},
            {"read_time", ""},
            {"status", read ? 1 : 0}};
}

} // namespace

DemoMessages::DemoMessages(testing::ShopServer& server, DemoStore& store, const std::filesystem::path& fixtures)
    : server_(server), store_(store), seed_(demoReadJsonFile(fixtures / "message" / "list.json")) {
    // nlohmann's value() throws on anything but an object, so a seed of another shape becomes an
    // empty object before messages() asks it for its parts.
    if (!seed_.is_object()) seed_ = Json::object();
    demoShiftMoments(seed_, {"create_time"}, store_.seedAge(seed_));
}

void DemoMessages::install() {
    store_.ownerCheck().route(server_, "message/list",
                              [this](const testing::RecordedRequest&, const DemoShopper& shopper) {
                                  return demoEnvelope(server_, messages(shopper));
                              });
}

Json DemoMessages::messages(const DemoShopper& shopper) const {
    std::vector<std::pair<std::int64_t, Json>> dated;
    // The welcome promises what a new member gets.
    const Json welcome = seed_.value("welcome", Json::object());
    if (welcome.is_object()) {
        const std::string gift = DemoVouchers::giftText(store_.vouchers().newMemberVouchers());
        const std::string content = gift.empty() ? "欢迎来到Kelvora，镜框镜片一站配齐。"
                                                 : "新用户专享：注册即领 " + gift + "，下单时在“代金券”中选用。";
        const std::int64_t at = demoJsonInteger(welcome.value("create_time", Json()));
        dated.emplace_back(at, message(welcome, demoJsonInteger(welcome.value("message_id", Json())), kInformation,
                                       shopper.id(), content, 0, at, true));
    }
    // A notice for each of the shopper's orders on its way, from its parcel.
    const Json shipped = seed_.value("shipped", Json::object());
    for (const auto& order : shipped.is_object() ? store_.orders().list(shopper).data : Json::array()) {
        if (order.value("status", -1) != DemoStore::kAwaitingReceipt) continue;
        const Form about = {{"order_no", order.value("order_no", "")}};
        const Json parcel = store_.orders().parcel(shopper, about).data;
        const Json steps = parcel.is_object() ? parcel.value("infos", Json::array()) : Json::array();
        // Without a step there is no collection moment to date the notice by, so the order gets
        // none until its parcel has one.
        if (steps.empty()) continue;
        // Collected: the parcel's first step, the last of its newest-first list.
        const std::int64_t at = demoLocalMoment(steps.back().value("time", "")).value_or(0);
        const std::int64_t orderId = order.value("order_id", std::int64_t{0});
        const std::string content = "您的订单 " + about.at("order_no") + " 已由" + parcel.value("company", "") +
                                    "发出，运单号 " + parcel.value("logistic_no", "") + "。";
        // Order 42 becomes message 100042 with object id 42, the same on each call because an
        // order keeps its id.
        dated.emplace_back(at, message(shipped, kShippedMessageIds + orderId, kOrderNotice, shopper.id(), content,
                                       orderId, at, false));
    }
    // The stable sort keeps messages of the same moment in the order they were added: the welcome,
    // then the orders as list() gives them.
    std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    Json list = Json::array();
    for (auto& [at, entry] : dated) list.push_back(std::move(entry));
    return list;
}
