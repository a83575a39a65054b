#include "platform/base/LoggedKeys.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace base {
namespace {

using ListedKind = LoggedKeys::Kind;

struct LoggedKey {
    std::string_view key;
    ListedKind kind;
};

// Each key as the app's records read it and its requests send it (misspellings the server relies on included).
constexpr LoggedKey kLoggedKeys[] = {
    // Ids and numbers of records.
    {"activity_id", ListedKind::Id},
    {"address_id", ListedKind::Id},
    {"brand_id", ListedKind::Id},
    {"cart_item_id", ListedKind::Id},
    {"cart_item_ids", ListedKind::Id},
    {"color_id", ListedKind::Id},
    {"corlor_id", ListedKind::Id},
    {"coupon_id", ListedKind::Id},
    {"default_color_id", ListedKind::Id},
    {"default_lens_id", ListedKind::Id},
    {"delivery_type_id", ListedKind::Id},
    {"eye_examine_id", ListedKind::Id},
    {"flow_function_id", ListedKind::Id},
    {"from_user_id", ListedKind::Id},
    {"function_id", ListedKind::Id},
    {"glass_lens_id", ListedKind::Id},
    {"hot_product_ids", ListedKind::Id},
    {"id", ListedKind::Id},
    {"last_id", ListedKind::Id},
    {"len_product_id", ListedKind::Id},
    {"lens_id", ListedKind::Id},
    {"lens_product_id", ListedKind::Id},
    {"logistic_no", ListedKind::Id},
    {"merchandise_id", ListedKind::Id},
    {"merchant_id", ListedKind::Id},
    {"merchant_im_id", ListedKind::Id},
    {"message_id", ListedKind::Id},
    {"nu", ListedKind::Id},
    {"object_id", ListedKind::Id},
    {"optometry_id", ListedKind::Id},
    {"order_id", ListedKind::Id},
    {"order_item_id", ListedKind::Id},
    {"order_no", ListedKind::Id},
    {"order_title", ListedKind::Id},
    {"parent_id", ListedKind::Id},
    {"product_id", ListedKind::Id},
    {"product_ids", ListedKind::Id},
    {"scene_area_id", ListedKind::Id},
    {"scene_areas_id", ListedKind::Id},
    {"service_no", ListedKind::Id},
    {"share_id", ListedKind::Id},
    {"share_item_id", ListedKind::Id},
    {"spiker_id", ListedKind::Id},
    {"theme_id", ListedKind::Id},
    {"to_user_id", ListedKind::Id},
    {"user_Id", ListedKind::Id},
    {"user_id", ListedKind::Id},
    {"user_im_id", ListedKind::Id},
    {"waybill", ListedKind::Id},
    // Prices, fees, discounts, balances, a product's measures.
    {"amount", ListedKind::Amount},
    {"amount_fen", ListedKind::Amount},
    {"coupon_price", ListedKind::Amount},
    {"cylinder_max", ListedKind::Amount},
    {"cylinder_min", ListedKind::Amount},
    {"default_lens_price", ListedKind::Amount},
    {"degree_max", ListedKind::Amount},
    {"degree_min", ListedKind::Amount},
    {"delivery_fee", ListedKind::Amount},
    {"delivery_fee_fen", ListedKind::Amount},
    {"discount", ListedKind::Amount},
    {"discount_price", ListedKind::Amount},
    {"extract_amount", ListedKind::Amount},
    {"flow", ListedKind::Amount},
    {"frame_width", ListedKind::Amount},
    {"glass_lens_price", ListedKind::Amount},
    {"glass_price", ListedKind::Amount},
    {"goods_fen", ListedKind::Amount},
    {"lens_price_fen", ListedKind::Amount},
    {"merchandise_price", ListedKind::Amount},
    {"min_order", ListedKind::Amount},
    {"min_order_fen", ListedKind::Amount},
    {"order_price", ListedKind::Amount},
    {"p_lens_price", ListedKind::Amount},
    {"price", ListedKind::Amount},
    {"price_fen", ListedKind::Amount},
    {"product_price", ListedKind::Amount},
    {"refracting_index", ListedKind::Amount},
    {"share_fen", ListedKind::Amount},
    {"special_price", ListedKind::Amount},
    {"spike_price", ListedKind::Amount},
    {"today_flow", ListedKind::Amount},
    {"total_delivery_fee", ListedKind::Amount},
    {"total_fee", ListedKind::Amount},
    {"total_price", ListedKind::Amount},
    {"total_special_price", ListedKind::Amount},
    {"voucher_fen", ListedKind::Amount},
    {"weight", ListedKind::Amount},
    // Counts, pages, indexes, ratings.
    {"comment_count", ListedKind::Count},
    {"comment_star", ListedKind::Count},
    {"count", ListedKind::Count},
    {"expires_in", ListedKind::Count},
    {"flow_count", ListedKind::Count},
    {"index", ListedKind::Count},
    {"inventory", ListedKind::Count},
    {"left", ListedKind::Count},
    {"love_num", ListedKind::Count},
    {"order_count", ListedKind::Count},
    {"page_count", ListedKind::Count},
    {"page_index", ListedKind::Count},
    {"page_num", ListedKind::Count},
    {"page_size", ListedKind::Count},
    {"product_sales", ListedKind::Count},
    {"rate", ListedKind::Count},
    {"sales", ListedKind::Count},
    {"sales_month", ListedKind::Count},
    {"starts_in_minutes", ListedKind::Count},
    {"stock", ListedKind::Count},
    {"surplus_count", ListedKind::Count},
    {"total_count", ListedKind::Count},
    {"total_number", ListedKind::Count},
    {"tryon_num", ListedKind::Count},
    {"units", ListedKind::Count},
    {"vote", ListedKind::Count},
    // States, types, flags, choices.
    {"accessory", ListedKind::State},
    {"activity_tag", ListedKind::State},
    {"activity_type", ListedKind::State},
    {"aftermarket", ListedKind::State},
    {"can_enjoy", ListedKind::State},
    {"checked", ListedKind::State},
    {"china_mobile", ListedKind::State},
    {"china_telecom", ListedKind::State},
    {"china_unicom", ListedKind::State},
    {"clean_all", ListedKind::State},
    {"closed_overdue", ListedKind::State},
    {"color", ListedKind::State},
    {"com", ListedKind::State},
    {"comment_status", ListedKind::State},
    {"default_size", ListedKind::State},
    {"delivery_type", ListedKind::State},
    {"device_type", ListedKind::State},
    {"errcode", ListedKind::State},
    {"first_request", ListedKind::State},
    {"frame_material", ListedKind::State},
    {"frame_type", ListedKind::State},
    {"glasses_frame", ListedKind::State},
    {"goods_type", ListedKind::State},
    {"has_ad", ListedKind::State},
    {"hasRead", ListedKind::State},
    {"image_has", ListedKind::State},
    {"isDefault", ListedKind::State},
    {"isMerchandise", ListedKind::State},
    {"isPlayed", ListedKind::State},
    {"is_ambitus", ListedKind::State},
    {"is_applied_service", ListedKind::State},
    {"is_attendance", ListedKind::State},
    {"is_checked", ListedKind::State},
    {"is_click", ListedKind::State},
    {"is_commented", ListedKind::State},
    {"is_flow", ListedKind::State},
    {"is_login", ListedKind::State},
    {"is_shared", ListedKind::State},
    {"is_start", ListedKind::State},
    {"lens_islens", ListedKind::State},
    {"login_flag", ListedKind::State},
    {"logistics_com", ListedKind::State},
    {"material", ListedKind::State},
    {"msgtype", ListedKind::State},
    {"new_member", ListedKind::State},
    {"order_state", ListedKind::State},
    {"order_statu", ListedKind::State},
    {"pay_status", ListedKind::State},
    {"pay_type", ListedKind::State},
    {"payment", ListedKind::State},
    {"phone_operator_type", ListedKind::State},
    {"product_material", ListedKind::State},
    {"product_tag", ListedKind::State},
    {"receiving", ListedKind::State},
    {"resultStatus", ListedKind::State},
    {"result_code", ListedKind::State},
    {"selected", ListedKind::State},
    {"shape", ListedKind::State},
    {"size", ListedKind::State},
    {"sort", ListedKind::State},
    {"sort_type", ListedKind::State},
    {"state", ListedKind::State},
    {"status", ListedKind::State},
    {"step", ListedKind::State},
    {"takes_lenses", ListedKind::State},
    {"trade_status", ListedKind::State},
    {"type", ListedKind::State},
    {"use_special_price", ListedKind::State},
    {"version", ListedKind::State},
    // Times, dates, durations.
    {"closed_time", ListedKind::Time},
    {"closes", ListedKind::Time},
    {"comment_createtime", ListedKind::Time},
    {"create_order_time", ListedKind::Time},
    {"create_time", ListedKind::Time},
    {"end_time", ListedKind::Time},
    {"opens", ListedKind::Time},
    {"pay_time", ListedKind::Time},
    {"read_time", ListedKind::Time},
    {"request_time", ListedKind::Time},
    {"scanner_time", ListedKind::Time},
    {"server_time", ListedKind::Time},
    {"start_time", ListedKind::Time},
    {"theme_createtime", ListedKind::Time},
    {"time", ListedKind::Time},
    {"timestamp", ListedKind::Time},
    // Texts a screen shows: the shop's own words about its products, offers and states.
    {"action", ListedKind::Text},
    {"action_text", ListedKind::Text},
    {"activity_name", ListedKind::Text},
    {"ad_word", ListedKind::Text},
    {"brandName", ListedKind::Text},
    {"color_name", ListedKind::Text},
    {"company", ListedKind::Text},
    {"default_color_name", ListedKind::Text},
    {"default_lens_name", ListedKind::Text},
    {"degree_desc", ListedKind::Text},
    {"description", ListedKind::Text},
    {"discount_desc", ListedKind::Text},
    {"errmsg", ListedKind::Text},
    {"flow_method", ListedKind::Text},
    {"function_name", ListedKind::Text},
    {"function_tittle", ListedKind::Text},
    {"glass_lens_name", ListedKind::Text},
    {"guarantee", ListedKind::Text},
    {"hot_words", ListedKind::Text},
    {"lens_name", ListedKind::Text},
    {"lens_product_name", ListedKind::Text},
    {"merchandise_name", ListedKind::Text},
    {"merchant_name", ListedKind::Text},
    {"product_desc", ListedKind::Text},
    {"product_name", ListedKind::Text},
    {"product_tittle", ListedKind::Text},
    {"promotion_name", ListedKind::Text},
    {"prompt", ListedKind::Text},
    {"property", ListedKind::Text},
    {"status_desc", ListedKind::Text},
    {"subject", ListedKind::Text},
    {"tag", ListedKind::Text},
    {"theme_name", ListedKind::Text},
    {"theme_tittle", ListedKind::Text},
    {"title", ListedKind::Text},
    // Phone numbers.
    {"mobile", ListedKind::Phone},
    {"phone", ListedKind::Phone},
    {"phone_nu", ListedKind::Phone},
    {"user_phone", ListedKind::Phone},
    // Addresses of pictures and pages.
    {"ad_footer", ListedKind::Address},
    {"ad_left_icon", ListedKind::Address},
    {"ad_right_icon", ListedKind::Address},
    {"brand_url", ListedKind::Address},
    {"detail_url", ListedKind::Address},
    {"functionImage", ListedKind::Address},
    {"function_image", ListedKind::Address},
    {"glass_lens_image", ListedKind::Address},
    {"image", ListedKind::Address},
    {"image_url", ListedKind::Address},
    {"image_urls", ListedKind::Address},
    {"images", ListedKind::Address},
    {"img", ListedKind::Address},
    {"img_url", ListedKind::Address},
    {"item_url", ListedKind::Address},
    {"lens_thumb_url", ListedKind::Address},
    {"link_url", ListedKind::Address},
    {"merchandise_url", ListedKind::Address},
    {"product_banner_image", ListedKind::Address},
    {"product_image", ListedKind::Address},
    {"product_image_url", ListedKind::Address},
    {"product_images", ListedKind::Address},
    {"product_thumb_url", ListedKind::Address},
    {"share_url", ListedKind::Address},
    {"thumb", ListedKind::Address},
    {"thumb_url", ListedKind::Address},
    {"thumbnail", ListedKind::Address},
    {"thumbnail_url", ListedKind::Address},
    {"url", ListedKind::Address},
    // What the SDK event log records of the app's own calls to the services: whether a call went through, how a
    // partner app answered (WeChat's errCode; Alipay's resultStatus is a state above), a picture's size, a screen's
    // name, the chat's pause before it connects again and why it ended a connection (a name of the chat relay's own
    // list; the chat library's other reasons are sentences, which show as their size).
    {"accepted", ListedKind::State},
    {"enabled", ListedKind::State},
    {"errCode", ListedKind::State},
    {"found", ListedKind::State},
    {"handled", ListedKind::State},
    {"pageName", ListedKind::State},
    {"patchesApplied", ListedKind::Count},
    {"reason", ListedKind::State},
    {"seconds", ListedKind::Count},
    {"secured", ListedKind::State},
    {"sent", ListedKind::State},
    {"started", ListedKind::State},
    {"succeeded", ListedKind::State},
    {"thumbnailHeight", ListedKind::Count},
    {"thumbnailWidth", ListedKind::Count},
    {"wasLoggedIn", ListedKind::State},
    // Lists and objects of such records.
    {"activity", ListedKind::Records},
    {"ad", ListedKind::Records},
    {"areas", ListedKind::Records},
    {"banner", ListedKind::Records},
    {"brand_story", ListedKind::Records},
    {"cart_item", ListedKind::Records},
    {"cart_items", ListedKind::Records},
    {"cities", ListedKind::Records},
    {"comment_list", ListedKind::Records},
    {"colours", ListedKind::Records},
    {"data", ListedKind::Records},
    {"districts", ListedKind::Records},
    {"filter", ListedKind::Records},
    {"flash_sale", ListedKind::Records},
    {"flow_function", ListedKind::Records},
    {"flow_table", ListedKind::Records},
    {"function", ListedKind::Records},
    {"functionProducts", ListedKind::Records},
    {"function_product", ListedKind::Records},
    {"glass_lenss", ListedKind::Records},
    {"hot", ListedKind::Records},
    {"infos", ListedKind::Records},
    {"inventoryList_new", ListedKind::Records},
    {"items", ListedKind::Records},
    {"list", ListedKind::Records},
    {"merchandise", ListedKind::Records},
    {"merchandises", ListedKind::Records},
    {"offer", ListedKind::Records},
    {"order_item_list", ListedKind::Records},
    {"order_list", ListedKind::Records},
    {"products", ListedKind::Records},
    {"reviews", ListedKind::Records},
    {"shipped", ListedKind::Records},
    {"sizeVos", ListedKind::Records},
    {"sizes", ListedKind::Records},
    {"spike", ListedKind::Records},
    {"steps", ListedKind::Records},
    {"stories", ListedKind::Records},
    {"theme", ListedKind::Records},
    {"theme_products", ListedKind::Records},
    {"weekdays", ListedKind::Records},
    {"weekends", ListedKind::Records},
    {"welcome", ListedKind::Records},
};

// The reply envelope's own status, allowed only at its top.
constexpr LoggedKey kEnvelopeKeys[] = {
    {"code", ListedKind::State},
    {"has_more", ListedKind::State},
    {"message", ListedKind::Text},
    {"msg", ListedKind::Text},
};

// Keys whose kind is known only as members of the envelope's "data" object: the order counts' "comment" (orders
// waiting for a review), a key that elsewhere holds what a shopper wrote (an order's remark, a review).
constexpr LoggedKey kEnvelopeDataKeys[] = {
    {"comment", ListedKind::Count},
};

std::optional<ListedKind> kindIn(const auto& keys, std::string_view key) {
    for (const auto& entry : keys) {
        if (entry.key == key) return entry.kind;
    }
    return std::nullopt;
}

// The list grouped by length and first byte: most keys that are not on it are turned away by these alone, the
// others compared with the one or few keys that share both.
class KeyIndex {
public:
    KeyIndex() : keys_(std::begin(kLoggedKeys), std::end(kLoggedKeys)) {
        std::sort(keys_.begin(), keys_.end(), [](const LoggedKey& a, const LoggedKey& b) {
            return groupOf(a.key) != groupOf(b.key) ? groupOf(a.key) < groupOf(b.key) : a.key < b.key;
        });
        std::size_t at = 0;
        for (std::size_t group = 0; group < firstOfGroup_.size(); ++group) {
            firstOfGroup_[group] = at;
            while (at < keys_.size() && groupOf(keys_[at].key) == group) ++at;
        }
    }

    std::optional<ListedKind> find(std::string_view key) const {
        if (key.empty() || key.size() > kLongestKey || static_cast<unsigned char>(key[0]) >= 128) return std::nullopt;
        const std::size_t group = groupOf(key);
        for (std::size_t at = firstOfGroup_[group]; at < firstOfGroup_[group + 1]; ++at) {
            if (keys_[at].key == key) return keys_[at].kind;
        }
        return std::nullopt;
    }

private:
    static constexpr std::size_t kLongestKey = 32;
    // Keys of one length and one first byte (ASCII) form a group.
    static std::size_t groupOf(std::string_view key) {
        return key.size() * 128 + static_cast<unsigned char>(key[0]);
    }

    std::vector<LoggedKey> keys_;
    std::array<std::size_t, (kLongestKey + 1) * 128 + 1> firstOfGroup_{};
};

static_assert(std::all_of(std::begin(kLoggedKeys), std::end(kLoggedKeys),
                          [](const LoggedKey& entry) {
                              return !entry.key.empty() && entry.key.size() <= 32 &&
                                     static_cast<unsigned char>(entry.key[0]) < 128;
                          }));

} // namespace

std::optional<LoggedKeys::Kind> LoggedKeys::kindOf(std::string_view key, Place place) {
    if (place == Place::EnvelopeTop) {
        if (auto kind = kindIn(kEnvelopeKeys, key)) return kind;
    } else if (place == Place::EnvelopeData) {
        if (auto kind = kindIn(kEnvelopeDataKeys, key)) return kind;
    }
    static const KeyIndex index;
    return index.find(key);
}

LoggedKeys::Place LoggedKeys::placeWithin(Place place, std::string_view key) {
    return place == Place::EnvelopeTop && key == "data" ? Place::EnvelopeData : Place::Anywhere;
}

} // namespace base
