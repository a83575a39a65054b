/*
 * Works out, at the moment of each call, what stock a product has and what it sells at, joining
 * its catalogue record with the stock and flash-sale rows of the database. `stateOf` takes this
 * snapshot for one product; `linePrice` then prices a line from it without a query, drawing the
 * sale's units down in the counter its caller passes. Neither writes to the tables.
 */
#include "tools/shop-server/DemoPrices.h"

#include <nlohmann/json.hpp>

#include "tools/shop-server/DemoStoreShared.h"
#include "tools/shop-server/DemoStoreValues.h"

using demostore::columnInteger;
using demostore::columnText;

// A choice without a stock row counts as 0 units, not as an error.
std::int64_t DemoPrices::ProductState::stockOf(std::int64_t colourId, const std::string& size) const {
    const auto found = stock.find({colourId, size});
    return found == stock.end() ? 0 : found->second;
}

DemoPrices::DemoPrices(DemoStoreShared& shared) : shared_(shared) {}

std::optional<DemoPrices::ProductState> DemoPrices::stateOf(std::int64_t productId) const {
    const auto* product = shared_.catalogue->product(productId);
    if (!product) return std::nullopt;
    ProductState state;
    for (const auto& row :
         shared_.db.query("SELECT color_id, size, units FROM stock WHERE product_id = ?", {productId})) {
        const std::int64_t units = columnInteger(row, "units");
        state.stock[{columnInteger(row, "color_id"), columnText(row, "size")}] = units;
        state.totalStock += units;
    }
    if (product->flashSale) {
        const auto sale =
            shared_.db.query("SELECT units_left, starts_at FROM flash_sales WHERE product_id = ?", {productId});
        // Without a row the defaults stay, not started and 0 left, so the sale cannot set the
        // price below.
        if (!sale.empty()) {
            state.saleLeft = columnInteger(sale.front(), "units_left");
            state.saleStartsAt = columnInteger(sale.front(), "starts_at");
            state.saleStarted = shared_.now() >= state.saleStartsAt;
        }
    }
    // A running flash sale with units left wins; else the page's offer; else the regular price.
    if (product->flashSale && state.saleStarted && state.saleLeft > 0) {
        state.activity = DemoCatalogue::Activity{DemoCatalogue::kFlashSaleActivityId, DemoCatalogue::kFlashSaleName,
                                                 DemoCatalogue::kFlashSaleTag, product->flashSale->priceFen};
    } else if (product->offer) {
        state.activity = product->offer;
    }
    state.priceFen = state.activity ? state.activity->priceFen : product->priceFen;
    return state;
}

DemoPrices::LinePrice DemoPrices::linePrice(const DemoCatalogue::Product& product, const ProductState& state,
                                            std::int64_t count, std::int64_t& saleUnits) {
    const bool onSale = state.activity && state.activity->id == DemoCatalogue::kFlashSaleActivityId;
    if (!onSale) return {state.activity, state.priceFen};
    // The caller carries `saleUnits` from line to line. With 3 left, a line of 2 takes 2 and
    // leaves 1; a second line of 2 then gets the price without the sale, and the 1 stays for a
    // later line.
    if (count <= saleUnits) {
        saleUnits -= count;
        return {state.activity, state.priceFen};
    }
    // The sale cannot cover the line: it sells as it would once the sale is over.
    return {product.offer, product.offer ? product.offer->priceFen : product.priceFen};
}
