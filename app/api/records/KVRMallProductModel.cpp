/*
 * Converts a mall product between three forms: the server reply, the archive and a dictionary of
 * its fields. The reply has its own key names, such as "product_id" and "sales_month", while
 * encode, decode and keyValues use the member names. An unknown stock stays distinct from a stock
 * of 0 in each form.
 */
#include "app/api/records/KVRMallProductModel.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

namespace {

// A stock count only when the reply gives a number or a text of digits; anything else is an unknown stock.
std::optional<std::int64_t> mallProductStockCount(const base::Json& dict) {
    // A missing value must not become 0, since 0 would claim that the product is sold out.
    const base::Json* value = base::objectForKeyNotNull(dict, "inventory");
    if (!value || value->is_boolean()) return std::nullopt;
    if (value->is_number()) return api::readInteger(dict, "inventory");
    if (!value->is_string()) return std::nullopt;
    const auto& text = value->get_ref<const std::string&>();
    // Only the characters 0 to 9 pass: "12" is read as a count, while "", "-5", "1.5" and "12 pcs"
    // give no stock.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return api::readInteger(dict, "inventory");
}

} // namespace

std::shared_ptr<KVRMallProductModel> KVRMallProductModel::productWithDict(const base::Json& dict) {
    auto product = std::make_shared<KVRMallProductModel>();
    if (!dict.is_object()) return product;
    product->ID = api::readInteger(dict, "product_id");
    product->image_url = api::readScalarText(dict, "image_url");
    product->name = api::readScalarText(dict, "name");
    product->price = api::readScalarText(dict, "price");
    product->material = api::readScalarText(dict, "product_material");
    product->glass_lenss = api::readScalarText(dict, "glass_lenss");
    product->sales = api::readInteger(dict, "sales_month");
    // Goes through the strict helper and not straight to readInteger, which returns a plain number
    // and so cannot express an unknown stock.
    product->inventory = mallProductStockCount(dict);
    product->delivery_fee = api::readScalarText(dict, "delivery_fee");
    return product;
}

void KVRMallProductModel::encode(base::Coder& coder) const {
    coder.encodeInt64("ID", ID);
    api::encodeText(coder, "image_url", image_url);
    api::encodeText(coder, "name", name);
    api::encodeText(coder, "price", price);
    api::encodeText(coder, "material", material);
    api::encodeText(coder, "glass_lenss", glass_lenss);
    coder.encodeInt64("sales", sales);
    // The key is left out for an unknown stock; decode tests for the key to restore that state.
    if (inventory) coder.encodeInt64("inventory", *inventory);
    api::encodeText(coder, "delivery_fee", delivery_fee);
}

void KVRMallProductModel::decode(const base::Coder& coder) {
    ID = coder.decodeInt64("ID");
    image_url = api::decodeText(coder, "image_url");
    name = api::decodeText(coder, "name");
    price = api::decodeText(coder, "price");
    material = api::decodeText(coder, "material");
    glass_lenss = api::decodeText(coder, "glass_lenss");
    sales = coder.decodeInt64("sales");
    inventory = coder.containsKey("inventory") ? std::optional<std::int64_t>(coder.decodeInt64("inventory"))
                                               : std::nullopt;
    delivery_fee = api::decodeText(coder, "delivery_fee");
}

// The result is not a valid input for productWithDict, which expects "product_id" where this
// writes "ID".
base::Json KVRMallProductModel::keyValues() const {
    base::Json dict = {{"ID", ID}, {"sales", sales}};
    const std::pair<const char*, const std::optional<std::string>*> texts[] = {
        {"image_url", &image_url}, {"name", &name}, {"price", &price}, {"material", &material},
        {"glass_lenss", &glass_lenss}, {"delivery_fee", &delivery_fee}};
    // The table holds pointers to the optionals, so the texts are not copied until they are
    // stored; the first star reaches the optional, the second its text. Texts without a value get
    // no key, not a null.
    for (const auto& [key, text] : texts) {
        if (*text) dict[key] = **text;
    }
    if (inventory) dict["inventory"] = *inventory;
    return dict;
}
