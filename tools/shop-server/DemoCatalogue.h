#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"

// The demo shop's catalogue: the mall list of the fixtures ("version_three/product_mall_filter/list.json"), one entry
// per product with its name, price, picture, material, lens, the filter codes (gender, kind, frame type, frame
// material, colour), its size (lens width in mm), weight (g), monthly sales and stock. Every product page of a
// product that has no reply of its own is made from its entry and the shop's lens list: the detail with its colours,
// sizes and stock, its HTML detail page, the buy-now price, similar products and the share link. It also searches
// and sorts the catalogue. Read once; const afterwards, so the server's threads share it.
class DemoCatalogue {
public:
    // What a sort code orders by, and which way.
    enum class SortKey { None, Sales, Size, Weight };
    struct Sort {
        SortKey key = SortKey::None;
        bool descending = false;
        bool operator==(const Sort&) const = default;
    };
    // The sort bars of the mall and of the function pages: 销量, 大小 and 重量 from the left, the first tap of a
    // button (its arrow turned down) sends 2, 4 or 6 and lists the most first, the next one 1, 3 or 5, the least
    // first. 0 and any other code keep the list's own order.
    static Sort barSort(long long code);
    // The search results' buttons: 重量 2 then 1, 大小 4 then 3, 销量 5 then 6; the first tap of each (its arrow
    // turned down) lists the most first.
    static Sort searchSort(long long code);

    // The shop's colours by their filter code (1 red … 9 other), as the detail names them.
    static std::string colourName(std::int64_t code);

    // Reads the catalogue and the lens list below `fixtures`; missing or broken files give an empty catalogue
    // (or no lenses).
    explicit DemoCatalogue(const std::filesystem::path& fixtures);

    // The entries in catalogue order ("{{base}}" still in their picture addresses).
    const std::vector<base::Json>& products() const { return products_; }
    const base::Json* product(std::int64_t productId) const;

    // The entries whose name, material or lens (or kind: 太阳镜 and 墨镜 for sunglasses, 光学镜架 and 近视眼镜 for
    // frames) hold every term of `keyword`: each run of Latin letters and digits is one term (letter case and
    // full-width forms ignored), every other character a term of its own; blanks and punctuation separate them.
    // A keyword without terms finds everything.
    std::vector<base::Json> search(std::string_view keyword) const;

    // Orders `entries` by `sort`, stably. An entry's sales are its "sales_month" or "product_sales"; its size and
    // weight its own, else those of the catalogue product it names by "product_id" (0 when unknown).
    void sort(std::vector<base::Json>& entries, Sort sort) const;

    // The product pages' replies ("data") for a catalogue product; nothing for any other id.
    std::optional<base::Json> detail(std::int64_t productId) const;
    std::optional<base::Json> buyNowPrice(std::int64_t productId) const;
    std::optional<base::Json> similar(std::int64_t productId) const;
    std::optional<base::Json> shareLink(std::int64_t productId) const;
    // The HTML detail page the detail's "detail_url" names ("/pages/product/<id>.html"), pictures and style sheet
    // addressed from the server's root.
    std::optional<std::string> detailPage(std::int64_t productId) const;
    static std::string detailPagePath(std::int64_t productId);

private:
    std::int64_t sortValue(const base::Json& entry, SortKey key) const;
    // The lens of the lens list that the entry's lens description names by its index ("1.60…"), else the first.
    const base::Json* defaultLens(const base::Json& entry) const;

    std::vector<base::Json> products_;
    std::map<std::int64_t, std::size_t> byId_;
    std::vector<base::Json> lenses_;
    std::size_t reviewCount_ = 0;
};
