#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/testing/ShopServer.h"

class DemoShopper;
class DemoStore;
class DemoWallet;

// The demo shop's reviews for one run. The items to review are the lines of the store's received orders (state
// 30); the reviews the member wrote before the shop opened are seeded from the fixture "order/uncommented_list.json",
// each naming the member's order line it reviews by "order_item_id" (that line is reviewed in the store, see
// DemoStore::open), with its moments as old at every start as when the seed was recorded; the line's order, product
// and picture are the store's. It answers the review centre ("order/uncommented_list"), the share report
// ("order/share_success": a paid order's first share earns its shopper traffic, DemoWallet::rewardOrderShare), the
// review form and the quick review ("comment/add", "comment/comment_add", which check
// the line, the stars, the text and the photos: only pictures the shop keeps among the writer's own uploads,
// DemoProfile), an item's reviews ("comment/order_comment_list"), and gives a product's reviews (DemoShop's
// "comment/list": the shop's, `shopReviews`, after the reviews written this run, each showing only what a review row
// shows: its writer's name and picture, no order's number; and of its photos those the shop still keeps). The items,
// the reviews of an item and the share report are the requesting shopper's own (DemoOwnerCheck; those seeded the demo
// number's member's).
class DemoReviews {
public:
    static constexpr int kRefused = 1001;
    // A review's text in characters, and its photos.
    static constexpr std::size_t kMaxText = 100;
    static constexpr std::size_t kMaxPhotos = 6;
    // Where a kept review holds its shopper's user id; never shown.
    static constexpr const char* kOwnerKey = "owner_user_id";
    // A photo that is not one of the writer's own uploads.
    static constexpr const char* kForeignPhotoText = "图片地址不正确";

    // `wallet`: where a shared order's traffic goes.
    DemoReviews(testing::ShopServer& server, DemoStore& store, const std::filesystem::path& fixtures,
                DemoWallet& wallet);
    void install();

    // The shop's reviews of a product, as "comment/list" gives them before any written in the run: the fixture
    // "comment/list/<id>.json", else "comment/list/default.json", their moments as old at every start as when it was
    // recorded, each showing the product's picture; discarded (not an object) when there is none.
    static base::Json shopReviews(const std::filesystem::path& fixtures, DemoStore& store, std::int64_t productId);
    // A product's reviews as "comment/list" answers them: those written in the run (DemoStore::writtenReviews, which
    // an installed DemoReviews gives), newest first, then the shop's; discarded when the shop does not sell it.
    static base::Json productReviews(const std::filesystem::path& fixtures, DemoStore& store, std::int64_t productId);

private:
    testing::ShopServer::Reply itemsToReview(const DemoShopper& shopper);
    testing::ShopServer::Reply addReview(const testing::RecordedRequest& request, const DemoShopper& shopper,
                                         bool withPhotos);
    testing::ShopServer::Reply itemReviews(const testing::RecordedRequest& request, const DemoShopper& shopper);
    // The reviews of a product written in the run, as its public list shows them, with the product's name.
    base::Json writtenReviews(std::int64_t productId);
    testing::ShopServer::Reply shareReport(const testing::RecordedRequest& request, const DemoShopper& shopper);
    // The lines of the shopper's received orders in the store, as the review centre lists them.
    base::Json storeItems(const DemoShopper& shopper);

    testing::ShopServer& server_;
    DemoStore& store_;
    std::filesystem::path fixtures_;
    DemoWallet& wallet_;
    std::mutex mutex_;
    // Reviews by order line, each carrying its "product_id" and "order_no"; the lines reviewed this run.
    std::map<std::int64_t, base::Json> reviews_;
    std::set<std::int64_t> reviewedThisRun_;
    std::set<std::string> sharedOrders_;
    // The orders whose share earned their traffic: those shared once paid, and those the seeds say were shared.
    std::set<std::string> rewardedShares_;
};
