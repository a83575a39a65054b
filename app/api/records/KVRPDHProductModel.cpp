/*
 * Builds a function page product from its reply and archives it under the field names instead of
 * the reply's keys. The stock count needs the most care: it stays unknown unless the reply states
 * it clearly, and the archive keeps unknown apart from zero by leaving the key out.
 */
#include "app/api/records/KVRPDHProductModel.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

namespace {

// A stock count only when the reply gives a number or a text of digits; anything else is an unknown stock.
std::optional<std::int64_t> pdhProductStockCount(const base::Json& dict) {
    const base::Json* value = base::objectForKeyNotNull(dict, "inventory");
    if (!value || value->is_boolean()) return std::nullopt;
    // Any JSON number counts as a stated stock, a negative one included, since the digit test
    // below is for texts only.
    if (value->is_number()) return api::readInteger(dict, "inventory");
    if (!value->is_string()) return std::nullopt;
    const auto& text = value->get_ref<const std::string&>();
    // "12" passes, while an empty text, "-3", "1.5" and " 7" each count as unknown.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return api::readInteger(dict, "inventory");
}

} // namespace

std::shared_ptr<KVRPDHProductModel> KVRPDHProductModel::productWithDict(const base::Json& dict) {
    auto product = std::make_shared<KVRPDHProductModel>();
    if (!dict.is_object()) return product;
    product->ID = api::readInteger(dict, "product_id");
    product->name = api::readScalarText(dict, "product_name");
    product->price = api::readScalarText(dict, "product_price");
    product->material = api::readScalarText(dict, "product_material");
    product->glass_lenss = api::readScalarText(dict, "glass_lenss");
    product->image_url = api::readScalarText(dict, "image_url");
    product->sales = api::readInteger(dict, "product_sales");
    // Zero and unknown must stay different, because the grid cell marks a product without stock as
    // sold out.
    product->inventory = pdhProductStockCount(dict);
    return product;
}

void KVRPDHProductModel::encode(base::Coder& coder) const {
    coder.encodeInt64("ID", ID);
    api::encodeText(coder, "name", name);
    api::encodeText(coder, "price", price);
    api::encodeText(coder, "material", material);
    api::encodeText(coder, "glass_lenss", glass_lenss);
    api::encodeText(coder, "image_url", image_url);
    coder.encodeInt64("sales", sales);
    // An unknown stock writes no key at all, which is what decode looks for.
    if (inventory) coder.encodeInt64("inventory", *inventory);
}

void KVRPDHProductModel::decode(const base::Coder& coder) {
    ID = coder.decodeInt64("ID");
    name = api::decodeText(coder, "name");
    price = api::decodeText(coder, "price");
    material = api::decodeText(coder, "material");
    glass_lenss = api::decodeText(coder, "glass_lenss");
    image_url = api::decodeText(coder, "image_url");
    sales = coder.decodeInt64("sales");
    // The key's presence decides, not its value: an archived 0 comes back as 0, a missing key as
    // nothing.
    inventory = coder.containsKey("inventory") ? std::optional<std::int64_t>(coder.decodeInt64("inventory"))
                                               : std::nullopt;
}
