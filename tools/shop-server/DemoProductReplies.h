#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "tools/shop-server/DemoCatalogue.h"

class DemoStore;

// Every reply of the demo shop that quotes a product, made from the product's one record (DemoCatalogue) and what
// the run has made of it (DemoStore), so no two replies disagree: the lists (the Mall grid, the filter and keyword
// searches, the function pages, the Home feed's hot list, the accessories, history and similar products, the older
// price-tier list) quote its regular price and its stock as it is now; its page, its buy-now price and the new-user
// offers quote what it sells at now (its running flash sale, else its page's offer, else its regular price); the
// flash-sale list and the Home feed's flash strip quote each sale with its units left. The curated parts (which
// products a function page, the hot list and the new-user activity show, and their texts) come from the fixtures'
// seed files; the history is the shopper's own views (DemoViews). Replies are "data" with "{{base}}" still in their picture addresses.
class DemoProductReplies {
public:
    using Form = std::map<std::string, std::string>;
    // A page of a list, and whether more follow it; or, when a number the request sends is off its rule (a page, a
    // page size, a sort or filter code), what the shop answers instead.
    struct Page {
        base::Json data;
        bool hasMore = false;
        std::string refusal;
    };

    DemoProductReplies(DemoStore& store, std::filesystem::path fixtures);

    // "version_three/product_mall_filter/list" (paged by "page_index" from 1 and "page_size") and
    // "filter/product_list" (all): the glasses narrowed by the five filter codes (0: any; a product's 0 suits every
    // choice) and sorted by "sort_type" as the mall's sort bar sends it (a code no bar sends: the catalogue's order).
    Page mallList(const Form& form, bool paged) const;
    // "keyword/search_words_result": the glasses matching "keyword", sorted by the results' "sort_type", paged from
    // "page_index" 0.
    Page searchResults(const Form& form) const;
    // "version_three/function_detail": the page of "function_id" (its seed "<id>.json", else "default.json", which an
    // empty id asks for too) with its products in the order its sort bar asks for; null data without a seed. A seed names its products by a "filter"
    // of record fields (the glasses whose records hold them: a text within the record's, a number or flag equal), or
    // by their ids ("product_ids").
    Page functionPage(const Form& form) const;
    // "version_three/theme_products": the stories of "theme_id" (its seed "version_three/theme_products/<id>.json",
    // whose moments are as old at every start as when it was recorded), each with the pictures of the product it
    // tells of; nothing for a theme without a seed.
    std::optional<base::Json> themeStories(const Form& form) const;
    // "version_three/home": the seed "version_three/home.json" with its hot list, its flash strip (the sales a
    // shopper can buy now) and accessories.
    std::optional<base::Json> homeFeed() const;
    // "home/list", the older Home's carousel: the Home feed's banners, each opening its page (a type 1 banner) under
    // that page's own title.
    base::Json olderHomeBanners() const;
    // "version_three/spike/list".
    base::Json flashSales() const;
    // "version_three/new_user": each offer at what its page charges, tagged with what it saves.
    base::Json newUserOffers() const;
    // "version_three/merchandise/list".
    base::Json accessories() const;
    // "home/product_price_list": the glasses up to the price tier ("39.9", "69.9", "99.9"; "0", empty or none: any),
    // matching "keyword" and the older home's four filter codes, paged by "page_num" and "page_count", with
    // "total_count".
    Page priceTierList(const Form& form) const;

    // The product pages' calls; nothing for a product the shop does not have.
    std::optional<base::Json> detail(std::int64_t productId) const;
    std::optional<base::Json> buyNowPrice(std::int64_t productId) const;
    std::optional<base::Json> similar(std::int64_t productId) const;
    // The products of `viewed` (a shopper's views, newest first) but `productId`'s own.
    std::optional<base::Json> history(std::int64_t productId, const std::vector<std::int64_t>& viewed) const;
    std::optional<base::Json> lenses(std::int64_t productId) const;
    std::optional<base::Json> shareLink(std::int64_t productId) const;
    // The price a product's page shows big, as the page writes it ("128.0", "99.5", "49.95").
    std::optional<std::string> shownPrice(std::int64_t productId) const;

private:
    base::Json seed(const std::string& relative) const;
    // A product's stock now, and its summary with that stock.
    std::int64_t stockOf(const DemoCatalogue::Product& product) const;
    base::Json withStock(const DemoCatalogue::Product& product) const;

    DemoStore& store_;
    std::filesystem::path fixtures_;
};
