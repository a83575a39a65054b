#include "tools/shop-server/DemoCart.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/shop-server/DemoInput.h"
#include "tools/shop-server/DemoOrders.h"
#include "tools/shop-server/DemoPrices.h"
#include "tools/shop-server/DemoStoreValues.h"

namespace {
using base::Json;
using namespace demostore;
} // namespace

DemoCart::DemoCart(DemoStoreShared& shared, DemoPrices& prices, DemoOrders& orders)
    : shared_(shared), prices_(prices), orders_(orders) {}

Json DemoCart::cartData(const DemoShopper& owner) {
    struct Line {
        Json row;
        const DemoCatalogue::Product* product = nullptr;
        DemoPrices::ProductState state;
        DemoPrices::LinePrice price;
    };
    std::vector<Line> cart;
    for (auto& row : shared_.db.query("SELECT * FROM cart_items WHERE owner = ? ORDER BY cart_item_id", {owner.id()})) {
        const auto* product = shared_.catalogue->product(columnInteger(row, "product_id"));
        auto state = product ? prices_.stateOf(product->id) : std::nullopt;
        if (product && state) cart.push_back({std::move(row), product, std::move(*state), {}});
    }
    // A sale's units left go to the ticked lines first, in cart order, as the order placed from them takes them; an
    // unticked line is priced with what they leave.
    std::map<std::int64_t, std::int64_t> saleUnits;
    for (const bool ticked : {true, false}) {
        for (auto& line : cart) {
            if ((columnInteger(line.row, "checked") == 1) != ticked) continue;
            auto units = saleUnits.try_emplace(line.product->id, line.state.saleLeft).first;
            line.price = DemoPrices::linePrice(*line.product, line.state, columnInteger(line.row, "count"), units->second);
        }
    }
    Json lines = Json::array();
    std::int64_t total = 0;
    std::int64_t count = 0;
    std::int64_t delivery = 0;
    for (const auto& [row, product, state, price] : cart) {
        const std::int64_t colourId = columnInteger(row, "color_id");
        const std::string size = columnText(row, "size");
        const auto* colour = product->colour(colourId);
        const auto* choice = product->size(colourId, size);
        const Json* lens = shared_.catalogue->lens(columnInteger(row, "lens_id"));
        const std::int64_t lensFen = lens ? fenAt(*lens, "price") : 0;
        const std::int64_t pieces = columnInteger(row, "count");
        if (columnInteger(row, "checked") == 1) {
            // Every line costs what its product sells at now: the total is what the ticked lines cost, the amount an
            // order of them costs; one parcel, so the highest delivery fee of its goods.
            total += (price.unitFen + lensFen) * pieces;
            count += pieces;
            delivery = std::max(delivery, product->deliveryFeeFen);
        }
        const auto& activity = price.activity;
        lines.push_back({
            {"cart_item_id", std::to_string(columnInteger(row, "cart_item_id"))},
            {"product_id", std::to_string(product->id)},
            {"is_ambitus", product->accessory ? "0" : "1"},
            {"product_name", product->name},
            {"product_price", moneyText(product->priceFen)},
            {"special_price", moneyText(activity ? activity->priceFen : 0)},
            {"product_thumb_url", colour && !colour->picture.empty() ? colour->picture : product->picture},
            {"color_id", std::to_string(colourId)},
            {"color_name", colour ? colour->name : std::string()},
            {"size", size},
            {"count", std::to_string(pieces)},
            {"lens_product_id", std::to_string(lens ? columnInteger(row, "lens_id") : 0)},
            {"lens_product_name", lens ? textOf(*lens, "name") : std::string()},
            {"p_lens_price", moneyText(lensFen)},
            {"lens_thumb_url", lens ? textOf(*lens, "glass_lens_image") : std::string()},
            {"optometry_id", std::to_string(columnInteger(row, "optometry_id"))},
            {"checked", std::to_string(columnInteger(row, "checked"))},
            {"frame_width", choice && choice->frameWidth > 0 ? std::to_string(choice->frameWidth) : std::string()},
            {"eye_examine_name", shared_.prescriptionName(owner, columnInteger(row, "optometry_id")).value_or("")},
            {"activity_name", activity ? activity->name : std::string()},
            {"activity_id", std::to_string(activity ? activity->id : 0)},
            {"use_special_price", activity ? "1" : "0"},
            {"activity_tag", activity ? activity->tag : std::string()},
        });
    }
    return {{"total_price", moneyText(total)},
            {"total_count", std::to_string(count)},
            {"delivery_fee", moneyText(delivery)},
            {"total_special_price", moneyText(total)},
            {"cart_items", std::move(lines)}};
}

DemoCart::Answer DemoCart::detail(const DemoShopper& shopper) {
    std::lock_guard lock(shared_.mutex);
    orders_.closeOverdue();
    return ok(cartData(shopper));
}

bool DemoCart::ownsLine(std::int64_t owner, std::int64_t itemId) {
    return !shared_.db.query("SELECT 1 FROM cart_items WHERE cart_item_id = ? AND owner = ?", {itemId, owner}).empty();
}

std::optional<std::string> DemoCart::refusal(const DemoCatalogue::Product& product, std::int64_t colourId,
                                             const std::string& size, std::int64_t count, std::int64_t lensId) {
    if (!product.size(colourId, size)) return "请选择商品的颜色和尺寸";
    if (lensId > 0 && !product.takesLenses) return "此商品不可配镜片";
    if (lensId > 0 && !shared_.catalogue->lens(lensId)) return "镜片不存在";
    const auto state = prices_.stateOf(product.id);
    const std::int64_t units = state ? state->stockOf(colourId, size) : 0;
    if (units <= 0) return "该款式已售罄";
    if (count > units) return "库存不足，仅剩" + std::to_string(units) + "件";
    return std::nullopt;
}

std::string DemoCart::fullText() { return "购物车最多只能放" + std::to_string(kMostLines) + "种商品"; }

void DemoCart::moveCart(const DemoShopper& from, const DemoShopper& to) {
    std::lock_guard lock(shared_.mutex);
    const std::int64_t source = from.id();
    const std::int64_t target = to.id();
    if (source == target) return;
    for (const auto& line : shared_.db.query("SELECT * FROM cart_items WHERE owner = ?", {source})) {
        // The same choice already in the member's cart joins the line the shopper has just seen.
        const auto same = shared_.db.query(
            "SELECT cart_item_id, count FROM cart_items WHERE owner = ? AND product_id = ? AND color_id = ? AND "
            "size = ? AND lens_id = ? AND optometry_id = ?",
            {target, columnInteger(line, "product_id"), columnInteger(line, "color_id"), columnText(line, "size"),
             columnInteger(line, "lens_id"), columnInteger(line, "optometry_id")});
        for (const auto& twin : same) {
            shared_.db.execute(
                "UPDATE cart_items SET count = ? WHERE cart_item_id = ?",
                {std::min<std::int64_t>(kMostPerLine, columnInteger(line, "count") + columnInteger(twin, "count")),
                 columnInteger(line, "cart_item_id")});
            shared_.db.execute("DELETE FROM cart_items WHERE cart_item_id = ?", {columnInteger(twin, "cart_item_id")});
        }
        // A line that took its twin's place goes over whatever the room.
        if (!same.empty()) {
            shared_.db.execute("UPDATE cart_items SET owner = ? WHERE cart_item_id = ?",
                               {target, columnInteger(line, "cart_item_id")});
        }
    }
    const std::int64_t room = kMostLines - shared_.ownedRows("cart_items", target);
    shared_.db.execute("UPDATE cart_items SET owner = ? WHERE cart_item_id IN (SELECT cart_item_id FROM cart_items "
                       "WHERE owner = ? ORDER BY cart_item_id LIMIT ?)",
                       {target, source, std::max<std::int64_t>(room, 0)});
}

DemoCart::Answer DemoCart::add(const DemoShopper& shopper, const Form& form) {
    std::lock_guard lock(shared_.mutex);
    orders_.closeOverdue();
    const auto productId = idField(form, "product_id");
    const std::int64_t owner = shopper.id();
    const auto* product = productId ? shared_.catalogue->product(*productId) : nullptr;
    if (!product) return refused("商品不存在");
    const auto pieces = pieceCountField(form);
    if (!pieces) return refused(countRefusal());
    const std::int64_t count = *pieces;
    const auto colour = optionalIdField(form, "color_id");
    const auto lens = optionalIdField(form, "lens_product_id");
    const auto optometry = optionalIdField(form, "optometry_id");
    if (!colour) return refused("请选择商品的颜色和尺寸");
    if (!lens) return refused("镜片不存在");
    if (!optometry) return refused("验光单不存在");
    const std::int64_t colourId = *colour;
    const std::int64_t lensId = *lens;
    const std::int64_t optometryId = *optometry;
    const std::string size = field(form, "size").value_or("");
    if (auto refusal = DemoInput::textRefusal(size, kSizeCode)) return refused(*refusal);
    // A prescription only of the shopper's own (0 or none: no prescription).
    if (optometryId > 0 && !shared_.prescriptionName(shopper, optometryId)) return refused("验光单不存在");
    // The same choice again adds to its line, which costs what the product sells at now, like every line.
    const auto same = shared_.db.query(
        "SELECT cart_item_id, count FROM cart_items WHERE owner = ? AND product_id = ? AND color_id = ? AND size = ? "
        "AND lens_id = ? AND optometry_id = ?",
        {owner, product->id, colourId, size, lensId, optometryId});
    const std::int64_t already = same.empty() ? 0 : columnInteger(same.front(), "count");
    const std::int64_t wanted = std::min<std::int64_t>(kMostPerLine, already + count);
    if (auto why = refusal(*product, colourId, size, wanted, lensId)) return refused(*why);
    if (!same.empty()) {
        shared_.db.execute("UPDATE cart_items SET count = ?, checked = 1 WHERE cart_item_id = ?",
                           {wanted, columnInteger(same.front(), "cart_item_id")});
        return ok(cartData(shopper), "已加入购物车");
    }
    if (shared_.ownedRows("cart_items", owner) >= kMostLines) return refused(fullText());
    shared_.db.execute("INSERT INTO cart_items (owner, product_id, color_id, size, count, lens_id, optometry_id, "
                       "checked) VALUES (?, ?, ?, ?, ?, ?, ?, 1)",
                       {owner, product->id, colourId, size, count, lensId, optometryId});
    return ok(cartData(shopper), "已加入购物车");
}

DemoCart::Answer DemoCart::updateCount(const DemoShopper& shopper, const Form& form) {
    std::lock_guard lock(shared_.mutex);
    orders_.closeOverdue();
    const std::int64_t owner = shopper.id();
    const auto itemId = idField(form, "cart_item_id");
    const auto count = DemoInput::formNumber(form, "count", kPieces);
    if (!itemId || !ownsLine(owner, *itemId)) return refused("购物车中没有这件商品");
    if (!count) return refused(countRefusal());
    const Json line = shared_.db.query("SELECT * FROM cart_items WHERE cart_item_id = ?", {*itemId}).front();
    const auto* product = shared_.catalogue->product(columnInteger(line, "product_id"));
    // Fewer is always possible; more only as far as the stock goes.
    if (product && *count > columnInteger(line, "count")) {
        if (auto why = refusal(*product, columnInteger(line, "color_id"), columnText(line, "size"), *count,
                               columnInteger(line, "lens_id"))) {
            return refused(*why);
        }
    }
    shared_.db.execute("UPDATE cart_items SET count = ? WHERE cart_item_id = ?", {*count, *itemId});
    return ok(cartData(shopper));
}

DemoCart::Answer DemoCart::updateSelection(const DemoShopper& shopper, const Form& form) {
    std::lock_guard lock(shared_.mutex);
    const auto items = DemoInput::json(field(form, "cart_items").value_or(""));
    if (!items || !items->is_array() || items->empty()) return refused("请选择商品");
    // All of the list or nothing: check every entry first.
    std::vector<std::pair<std::int64_t, std::int64_t>> changes;
    for (const auto& item : *items) {
        const auto itemId =
            item.is_object() ? DemoInput::jsonNumber(item.value("cart_item_id", Json()), DemoInput::kId) : std::nullopt;
        const auto selected = item.is_object() ? DemoInput::jsonNumber(item.value("selected", Json()), kTicked)
                                               : std::nullopt;
        if (!itemId || !selected || !ownsLine(shopper.id(), *itemId)) {
            return refused("购物车中没有这件商品");
        }
        changes.emplace_back(*itemId, *selected);
    }
    for (const auto& [itemId, selected] : changes) {
        shared_.db.execute("UPDATE cart_items SET checked = ? WHERE cart_item_id = ?", {selected, itemId});
    }
    return ok(cartData(shopper));
}

DemoCart::Answer DemoCart::remove(const DemoShopper& shopper, const Form& form) {
    std::lock_guard lock(shared_.mutex);
    const std::string ids = field(form, "cart_item_ids").value_or("");
    std::vector<std::int64_t> doomed;
    std::size_t start = 0;
    while (start <= ids.size() && !ids.empty()) {
        std::size_t end = ids.find(',', start);
        if (end == std::string::npos) end = ids.size();
        const auto itemId = DemoInput::number(std::string_view(ids).substr(start, end - start), DemoInput::kId);
        if (!itemId || !ownsLine(shopper.id(), *itemId)) return refused("购物车中没有这件商品");
        doomed.push_back(*itemId);
        start = end + 1;
    }
    if (doomed.empty()) return refused("请选择要删除的商品");
    for (const auto itemId : doomed) shared_.db.execute("DELETE FROM cart_items WHERE cart_item_id = ?", {itemId});
    return ok(cartData(shopper), "删除成功");
}
