#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "tools/shop-server/DemoCatalogue.h"

struct DemoStoreShared;

// What every product sells at and what is left of it: the stock of each of its choices and the units of its flash
// sale, kept in the store's database. One price rule holds everywhere: a product sells at its flash sale's price while
// the sale has started and has units left, else at the offer of its page, else at its regular price. The sale's price
// covers at most its units left: a line of more units than the sale has left for it (after the lines before it)
// sells at the price without the sale, in the cart as in the order, since a line shows one price (`linePrice`).
// Used with the store's lock held.
class DemoPrices {
public:
    // The tables this unit keeps.
    static constexpr const char* kTables = R"(
CREATE TABLE stock (
  product_id INTEGER NOT NULL, color_id INTEGER NOT NULL, size TEXT NOT NULL, units INTEGER NOT NULL,
  PRIMARY KEY (product_id, color_id, size));
CREATE TABLE flash_sales (product_id INTEGER PRIMARY KEY, units_left INTEGER NOT NULL, starts_at INTEGER NOT NULL);
)";

    // What the run has made of a product: the stock of each choice (colour id, size) and in all, its flash sale
    // (units left, when it starts) and the activity it sells at now; none means its regular price.
    struct ProductState {
        std::map<std::pair<std::int64_t, std::string>, std::int64_t> stock;
        std::int64_t totalStock = 0;
        std::int64_t saleLeft = 0;
        std::int64_t saleStartsAt = 0;
        bool saleStarted = false;
        std::optional<DemoCatalogue::Activity> activity;
        std::int64_t priceFen = 0;
        std::int64_t stockOf(std::int64_t colourId, const std::string& size) const;
    };
    // What one line sells at: its activity (none at the regular price) and its unit price.
    struct LinePrice {
        std::optional<DemoCatalogue::Activity> activity;
        std::int64_t unitFen = 0;
    };

    explicit DemoPrices(DemoStoreShared& shared);

    // Nothing for a product the catalogue does not have.
    std::optional<ProductState> stateOf(std::int64_t productId) const;
    // What a line of `count` units of `product` sells at, `saleUnits` being the units its flash sale has left for
    // it: the running sale's price when they cover the whole line (which then takes them), else the price without the
    // sale (its page's offer or its regular price).
    static LinePrice linePrice(const DemoCatalogue::Product& product, const ProductState& state, std::int64_t count,
                               std::int64_t& saleUnits);

private:
    DemoStoreShared& shared_;
};
