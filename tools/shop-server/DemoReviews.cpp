/*
 * Keeps the reviews and order shares of one run and answers the routes that list, add and report
 * them. The constructor seeds them from a fixture matched against the member's order lines;
 * addReview then adds to the same per-line lists after checking the line against the shopper's
 * received orders. Each stored review carries its writer under kOwnerKey, which filters a
 * shopper's own list and is left out of replies. The request handlers and writtenReviews hold
 * mutex_ while they use this shared state. Product pages take another path: productReviews puts
 * what the store returns from its writtenReviews before the fixture's reviews.
 */
#include "tools/shop-server/DemoReviews.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

#include "tools/shop-server/DemoOrders.h"
#include "tools/shop-server/DemoOwnerCheck.h"
#include "tools/shop-server/DemoProfile.h"
#include "tools/shop-server/DemoReply.h"
#include "tools/shop-server/DemoStore.h"
#include "tools/shop-server/DemoWallet.h"

namespace {

using Json = base::Json;

constexpr DemoInput::Number kReviewStars = {"评分", 1, 5};
constexpr DemoInput::Text kReviewText = {"评论内容", DemoReviews::kMaxText};

// Where a review keeps a photo the shop holds for its writer: the upload's path after the server's own address.
constexpr const char* kBase = "{{base}}";

// A review with the photos the shop still holds for its writer: an upload the writer's newer ones pushed out goes.
Json keptPhotos(Json review, DemoStore& store) {
    const Json* photos = base::objectForKeyNotNull(review, "image_urls");
    if (!photos || !photos->is_array()) return review;
    // A review without an owner reads as user 0, and its uploads are then looked up under that id.
    const std::int64_t writer = review.value(DemoReviews::kOwnerKey, std::int64_t{0});
    const std::string uploads = std::string(kBase) + DemoProfile::kUploadsPath;
    Json kept = Json::array();
    for (const auto& photo : *photos) {
        const std::string address = photo.is_string() ? photo.get<std::string>() : std::string();
        // Only addresses under the uploads path are checked; other photos, and entries that are
        // not text, pass through. The prefix is cut off first, so "{{base}}/uploads/a.jpg" is
        // looked up as "/uploads/a.jpg", the form in which DemoProfile records an upload. The
        // stored review itself is not changed, as this works on a copy.
        if (!address.starts_with(uploads) || store.keepsPicture(writer, address.substr(std::string_view(kBase).size()))) {
            kept.push_back(photo);
        }
    }
    review["image_urls"] = std::move(kept);
    return review;
}

// A review as its shopper's own replies show it, without the shopper it is kept for.
Json shownReview(Json review, DemoStore& store) {
    review = keptPhotos(std::move(review), store);
    // Must follow keptPhotos, which reads the writer from this key to decide which photos stay.
    review.erase(DemoReviews::kOwnerKey);
    return review;
}

// A review as a product's public list shows it: what a review row shows (the reviewer's name and picture, the stars,
// the text, its moment, its photos and the product's picture), nothing that tells whose order it came from.
Json publicReview(const Json& review, DemoStore& store) {
    const Json kept = keptPhotos(review, store);
    Json shown = Json::object();
    // A list of allowed keys, not of removed ones: a field newly added to stored reviews stays out
    // of the public list until it is named here. The order number and the owner are left out this
    // way.
    for (const char* key : {"user_name", "user_headImage", "rate", "comment_content", "comment_createtime",
                            "image_urls", "product_image"}) {
        if (kept.contains(key)) shown[key] = kept[key];
    }
    return shown;
}

} // namespace

// Needs a store whose orders, owner check and seed age can already be read, since all of them are
// used here. A missing or malformed fixture leaves the shop with no seeded reviews or shares.
// Seeded lines are not entered in reviewedThisRun_, which marks only lines reviewed through
// addReview.
DemoReviews::DemoReviews(testing::ShopServer& server, DemoStore& store, const std::filesystem::path& fixtures,
                         DemoWallet& wallet)
    : server_(server), store_(store), fixtures_(fixtures), wallet_(wallet) {
    Json seed = demoReadJsonFile(fixtures / "order" / "uncommented_list.json");
    const Json data = seed.is_object() ? seed.value("data", Json()) : Json();
    const Json items = data.is_object() ? data.value("order_item_list", Json::array()) : Json::array();
    // The member's order lines, which the seeded reviews name.
    std::map<std::int64_t, Json> lines;
    for (const auto& order : store_.orders().list(store_.ownerCheck().member()).data) {
        for (const auto& line : order.value("items", Json::array())) {
            Json named = line;
            // The order number stands on the order, not on its line, so it is copied in for the
            // lookup by line id below.
            named["order_no"] = order.value("order_no", "");
            lines[line.value("order_item_id", std::int64_t{0})] = std::move(named);
        }
    }
    // Taken once from the whole seed, so every review moves by the same amount and their spacing
    // stays as recorded.
    const std::int64_t age = store_.seedAge(seed);
    for (const auto& item : items.is_array() ? items : Json::array()) {
        const std::int64_t lineId = item.is_object() ? demoJsonInteger(item.value("order_item_id", Json())) : 0;
        const auto line = lines.find(lineId);
        // A fixture entry that matches none of the member's order lines is skipped, with its
        // reviews and its share mark.
        if (line == lines.end()) continue;
        const std::string orderNo = line->second.value("order_no", "");
        Json kept = Json::array();
        for (Json review : item.value("reviews", Json::array())) {
            if (!review.is_object()) continue;
            demoShiftMoments(review, {"comment_createtime"}, age);
            // Product and order details come from the matched order line and overwrite whatever
            // the fixture's review says, so itemReviews can find the review by the same ids the
            // orders show.
            review["product_id"] = line->second.value("product_id", Json());
            review["product_name"] = line->second.value("product_name", "");
            review["product_image"] = line->second.value("thumbnail", "");
            review["order_no"] = orderNo;
            // The reviews of a fresh shop are the member's, like its orders.
            review[kOwnerKey] = store_.ownerCheck().member().id();
            kept.push_back(std::move(review));
        }
        // An entry is stored even when the line has no reviews. If the fixture repeats a line, the
        // later entry replaces the earlier one.
        reviews_[lineId] = std::move(kept);
        if (demoJsonInteger(item.value("is_shared", Json())) == 1) sharedOrders_.insert(orderNo);
    }
    // Orders already shared in the seed count as rewarded, so reporting such a share again earns
    // nothing.
    rewardedShares_ = sharedOrders_;
}

// Reads the fixture afresh on each call, so changes made to the result do not reach the next
// reply. For product 12 it tries "12.json", then "default.json".
Json DemoReviews::shopReviews(const std::filesystem::path& fixtures, DemoStore& store, std::int64_t productId) {
    const std::filesystem::path folder = fixtures / "comment" / "list";
    // A product's own reply data, else the one every other product shares.
    Json data = demoReadJsonFile(folder / (std::to_string(productId) + ".json"));
    if (!data.is_object()) data = demoReadJsonFile(folder / "default.json");
    // Neither file gave an object: the unusable value is handed back, and the caller has to test
    // is_object.
    if (!data.is_object()) return data;
    demoShiftMoments(data, {"comment_createtime"}, store.seedAge(data));
    data.erase("server_time");
    // The shop's reviews of a product show that product's picture.
    const auto* product = store.catalogue().product(productId);
    Json list = data.value("comment_list", Json::array());
    for (auto& review : list) {
        if (product && review.is_object()) review["product_image"] = product->picture;
    }
    // value() returned a copy of the list, so the edited copy has to be put back.
    data["comment_list"] = std::move(list);
    return data;
}

// Builds the rows from the shopper's current orders at each call, so a line appears once its order
// is received. itemsToReview shows these rows and addReview checks against them, which keeps what
// is offered and what is accepted the same. It reads sharedOrders_ without locking, so the caller
// must hold mutex_.
Json DemoReviews::storeItems(const DemoShopper& shopper) {
    Json items = Json::array();
    const Json orders = store_.orders().list(shopper).data;
    for (const auto& order : orders) {
        if (order.value("status", -1) != DemoStore::kReceived) continue;
        const std::string orderNo = order.value("order_no", "");
        for (const auto& line : order.value("items", Json::array())) {
            const std::int64_t lineId = line.value("order_item_id", std::int64_t{0});
            // The frame's picture, and its lens's when it has one.
            Json pictures = Json::array({line.value("thumbnail", "")});
            if (const std::string lens = line.value("lens_thumb_url", ""); !lens.empty()) pictures.push_back(lens);
            Json item = {{"order_no", orderNo},
                         {"product_id", line.value("product_id", Json())},
                         {"order_item_id", lineId},
                         {"product_name", line.value("product_name", "")},
                         {"products", std::move(pictures)},
                         {"is_commented", line.value("comment_status", 0) != 0 ? 1 : 0}};
            // The key is present only for shared orders; otherwise it is absent, not 0.
            if (sharedOrders_.count(orderNo)) item["is_shared"] = 1;
            items.push_back(std::move(item));
        }
    }
    return items;
}

testing::ShopServer::Reply DemoReviews::itemsToReview(const DemoShopper& shopper) {
    // Taken here because storeItems reads sharedOrders_ and leaves the locking to its caller.
    std::lock_guard lock(mutex_);
    return demoEnvelope(server_, {{"order_item_list", storeItems(shopper)}});
}

// Checks the form first, without the lock, then checks the order line and stores the review under
// a single lock. Refusals leave nothing stored. Without withPhotos, image_urls is ignored instead
// of refused.
testing::ShopServer::Reply DemoReviews::addReview(const testing::RecordedRequest& request, const DemoShopper& shopper,
                                                  bool withPhotos) {
    const auto& form = request.form;
    const auto lineId = demoFormInteger(form, "order_item_id");
    const auto stars = DemoInput::formNumber(form, "comment_star", kReviewStars);
    const std::string content = request.field("comment_content").value_or("");
    // The form's product_id only has to be readable as an id; the review is filed under the
    // product of the order line.
    if (!lineId || !demoFormInteger(form, "product_id")) return demoEnvelope(server_, nullptr, kRefused, "商品信息不完整");
    if (!stars) return demoEnvelope(server_, nullptr, kRefused, "请给商品评分");
    // Empty text is caught here to give it its own message; other limits on the text are left to
    // textRefusal.
    if (content.empty()) return demoEnvelope(server_, nullptr, kRefused, "评论内容需在1到100字之间");
    if (auto refusal = DemoInput::textRefusal(content, kReviewText)) return demoEnvelope(server_, nullptr, kRefused, *refusal);
    // The photos are the writer's own uploads, which the shop holds: an address anywhere else is refused.
    Json photos = Json::array();
    const std::string urls = request.field("image_urls").value_or("");
    if (withPhotos && !urls.empty()) {
        auto listed = DemoInput::json(urls);
        bool valid = listed && listed->is_array() && listed->size() <= kMaxPhotos;
        // An unreadable list, one that is not an array or one with too many photos is replaced by
        // an empty array, so the loop is skipped and the refusal below answers.
        for (const auto& url : valid ? *listed : Json::array()) {
            const auto path = DemoProfile::uploadPath(url.is_string() ? url.get<std::string>() : std::string(),
                                                      server_.rootUrl());
            // One bad address refuses the whole review. Ownership is looked up under the shopper
            // who sent the request, so another shopper's upload fails here too.
            valid = valid && path && store_.keepsPicture(shopper.id(), *path);
            // Stored without the server's address: root + "/uploads/a.jpg" becomes
            // "{{base}}/uploads/a.jpg", the prefix keptPhotos looks for. A bad entry adds a bare
            // "{{base}}", but the photos are then discarded with the refusal.
            photos.push_back(kBase + path.value_or(""));
        }
        if (!valid) return demoEnvelope(server_, nullptr, kRefused, kForeignPhotoText);
    }
    // Held from the check for an earlier review until the line is marked as commented, so two
    // requests for one line cannot both get past the check.
    std::lock_guard lock(mutex_);
    Json line;
    for (const auto& item : storeItems(shopper)) {
        if (item.value("order_item_id", std::int64_t{0}) == *lineId) line = item;
    }
    // The line stays null when it is not among the shopper's received orders, be it unknown,
    // another shopper's or not yet received.
    if (!line.is_object()) return demoEnvelope(server_, nullptr, kRefused, "该商品不能评价");
    if (line.value("is_commented", 0) != 0) return demoEnvelope(server_, nullptr, kRefused, "您已评价过该商品");
    const Json pictures = line.value("products", Json::array());
    // The name and picture are copied into the review, so a later profile change does not alter
    // reviews already written.
    const DemoStore::Face writer = store_.faceOf(shopper.id());
    reviews_[*lineId].push_back({{"user_name", writer.name},
                                 {"user_headImage", writer.picture},
                                 {"rate", *stars},
                                 {"comment_content", content},
                                 {"comment_createtime", std::to_string(store_.now())},
                                 {"image_urls", photos},
                                 {"product_image", pictures.empty() ? Json("") : pictures[0]},
                                 {"product_id", line.value("product_id", Json())},
                                 {"product_name", line.value("product_name", "")},
                                 {"order_no", line.value("order_no", "")},
                                 {kOwnerKey, shopper.id()}});
    // Lets writtenReviews find this line; without it the review would show in the shopper's own
    // list but not among the product's.
    reviewedThisRun_.insert(*lineId);
    store_.orders().markItemCommented(shopper, *lineId);
    return demoEnvelope(server_, Json::object(), 1, "评论成功");
}

testing::ShopServer::Reply DemoReviews::itemReviews(const testing::RecordedRequest& request,
                                                    const DemoShopper& shopper) {
    // A missing or unreadable product id is not refused: no review matches, and the reply is an
    // empty list.
    const auto productId = demoFormInteger(request.form, "product_id");
    const std::string orderNo = request.field("order_no").value_or("");
    const std::int64_t owner = shopper.id();
    std::lock_guard lock(mutex_);
    Json list = Json::array();
    // The shopper's own reviews only: another shopper's order has none to show.
    for (const auto& [line, lineReviews] : reviews_) {
        for (const auto& review : lineReviews) {
            if (productId && demoJsonInteger(review.value("product_id", Json())) == *productId &&
                review.value("order_no", "") == orderNo && review.value(kOwnerKey, std::int64_t{0}) == owner) {
                list.push_back(shownReview(review, store_));
            }
        }
    }
    return demoEnvelope(server_, {{"comment_list", std::move(list)}});
}

// Joins the fixture's reviews with those written in the run, the run's first. When the run has
// none for this product, the fixture's data goes out with its counts untouched.
Json DemoReviews::productReviews(const std::filesystem::path& fixtures, DemoStore& store, std::int64_t productId) {
    // Only a product the shop sells has reviews.
    Json data = store.catalogue().product(productId) ? shopReviews(fixtures, store, productId) : Json();
    // Null for a product the catalogue does not have, or an unusable value when no fixture could
    // be read; callers must test for an object.
    if (!data.is_object()) return data;
    Json list = data.value("comment_list", Json::array());
    const Json run = store.writtenReviews(productId);
    Json written = run.is_object() ? run.value("comment_list", Json::array()) : Json::array();
    const std::string name = run.is_object() ? run.value("product_name", "") : std::string();
    if (!written.empty()) {
        // The recorded total is comment_count, else total_count, else 0.
        const std::int64_t before = data.contains("comment_count") ? demoJsonInteger(data["comment_count"])
                                                                   : demoJsonInteger(data.value("total_count", Json()));
        // The recorded total may exceed the listed reviews, or be missing, so the larger of the
        // two is the base. A total of 120 with 10 listed and 2 written gives 122; no total with 10
        // listed gives 12.
        data["comment_count"] = std::max<std::int64_t>(before, static_cast<std::int64_t>(list.size())) +
                                static_cast<std::int64_t>(written.size());
        if (!data.contains("product_name")) data["product_name"] = name;
        // The fixture's reviews are appended to the written ones, which is what puts the run's
        // reviews first.
        for (auto& review : list) written.push_back(std::move(review));
        data["comment_list"] = std::move(written);
    }
    return data;
}

// Registered with the store by install. Photos are checked again at each call through
// publicReview, so an upload dropped since the last call no longer shows. The product name comes
// from the last matching review and is empty when there is none.
Json DemoReviews::writtenReviews(std::int64_t productId) {
    std::lock_guard lock(mutex_);
    Json written = Json::array();
    std::string name;
    for (const std::int64_t line : reviewedThisRun_) {
        for (const auto& review : reviews_[line]) {
            // reviewedThisRun_ holds lines of every product, so those of other products are passed
            // over here.
            if (demoJsonInteger(review.value("product_id", Json())) != productId) continue;
            written.push_back(publicReview(review, store_));
            name = review.value("product_name", "");
        }
    }
    return {{"comment_list", std::move(written)}, {"product_name", name}};
}

testing::ShopServer::Reply DemoReviews::shareReport(const testing::RecordedRequest& request,
                                                    const DemoShopper& shopper) {
    const std::string orderNo = request.field("order_no").value_or("");
    // An absent order number, an unknown order and another shopper's order get the same answer, so
    // the reply does not tell whether an order exists.
    if (orderNo.empty() || !store_.orders().ownsOrder(shopper, orderNo)) {
        return demoEnvelope(server_, nullptr, kRefused, "订单不存在");
    }
    // A paid order's first share earns its shopper traffic; an unpaid or closed one's earns nothing.
    const int state = store_.orders().orderState(orderNo);
    const bool paid = state == DemoStore::kAwaitingShipment || state == DemoStore::kAwaitingReceipt ||
                      state == DemoStore::kReceived;
    bool earns = false;
    {
        std::lock_guard lock(mutex_);
        // Recorded whether or not the order is paid, so storeItems marks its lines as shared
        // either way.
        sharedOrders_.insert(orderNo);
        // The order is entered as rewarded only when paid, because && stops before the insert
        // otherwise. A share reported before payment thus leaves the reward open for a later
        // report. insert().second is true once per order, so of two reports at the same time only
        // one earns.
        earns = paid && rewardedShares_.insert(orderNo).second;
    }
    // Called after the lock is released, so the wallet's work does not hold up other review
    // requests.
    if (earns) wallet_.rewardOrderShare(shopper);
    return demoEnvelope(server_, Json::object(), 1, "分享成功");
}

// The handlers and the store's callback capture this object by pointer, so it must outlive both
// the server's use of the routes and the store's use of the callback.
void DemoReviews::install() {
    // The shopper's own items, reviews and shares, through the owner check.
    using Request = testing::RecordedRequest;
    DemoOwnerCheck& owners = store_.ownerCheck();
    owners.route(server_, "order/uncommented_list",
                 [this](const Request&, const DemoShopper& shopper) { return itemsToReview(shopper); });
    owners.route(server_, "order/share_success",
                 [this](const Request& request, const DemoShopper& shopper) { return shareReport(request, shopper); });
    // Both routes add a review through the same checks; this one accepts photos, while
    // "comment/comment_add" passes false and ignores them.
    owners.route(server_, "comment/add", [this](const Request& request, const DemoShopper& shopper) {
        return addReview(request, shopper, true);
    });
    owners.route(server_, "comment/comment_add", [this](const Request& request, const DemoShopper& shopper) {
        return addReview(request, shopper, false);
    });
    owners.route(server_, "comment/order_comment_list",
                 [this](const Request& request, const DemoShopper& shopper) { return itemReviews(request, shopper); });
    // A product's reviews (DemoShop's "comment/list") show those written in the run first.
    store_.setWrittenReviews([this](std::int64_t productId) { return writtenReviews(productId); });
}
