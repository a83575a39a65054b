#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/testing/ShopServer.h"

class DemoShopper;
class DemoStore;

// The demo shop's message centre ("message/list"): the messages of the shopper the request's token names
// (DemoOwnerCheck), newest first, made from the shop's records so they never promise or name what the shop does not
// have. Every shopper has the shop's welcome, which promises the vouchers a new member gets
// (DemoVouchers::newMemberVouchers), as the new-user page does; each order of theirs on its way (awaiting receipt) has
// a notice (type 1, an order notice, whose "object_id" is the order's id as a push's is) naming the order's number, its
// carrier and waybill, dated when its parcel was collected. The seed "message/list.json" gives the senders, titles and
// the welcome's moment, which is as old at every start as when the seed was recorded ("server_time").
class DemoMessages {
public:
    using Form = std::map<std::string, std::string>;
    // Message types, as an order notice push names them.
    static constexpr int kInformation = 0;
    static constexpr int kOrderNotice = 1;
    // An order's notice is message kShippedMessageIds + its order id.
    static constexpr std::int64_t kShippedMessageIds = 100000;

    DemoMessages(testing::ShopServer& server, DemoStore& store, const std::filesystem::path& fixtures);
    void install();

    // The messages of the shopper, as "message/list" gives them ("{{base}}" still in the avatars).
    base::Json messages(const DemoShopper& shopper) const;

private:
    testing::ShopServer& server_;
    DemoStore& store_;
    // The seed, its welcome's moment moved by the seed's age.
    base::Json seed_;
};
