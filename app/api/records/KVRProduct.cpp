/*
 * Builds a product summary from a dictionary and archives most of it under the reply's keys. The
 * material and lens texts come from the reply alone, so a product restored into a new object lacks
 * them until it is read again.
 */
#include "app/api/records/KVRProduct.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRProduct> KVRProduct::productWithDictionary(const base::Json& dict) {
    auto product = std::make_shared<KVRProduct>();
    if (!dict.is_object()) {
        return product;
    }
    product->productID = api::readInteger(dict, "product_id");
    product->imageUrlString = api::readText(dict, "image_url");
    product->name = api::readText(dict, "name");
    product->price = api::readFloat(dict, "price");
    product->salesMonth = api::readInteger(dict, "sales_month");
    product->deliveryFee = api::readFloat(dict, "delivery_fee");
    product->tryonNumber = api::readInteger(dict, "tryon_num");
    product->productMaterial = api::readText(dict, "product_material");
    product->glassLenss = api::readText(dict, "glass_lenss");
    // A plain number here, so unlike KVRPDHProductModel this record cannot tell an unknown stock
    // from zero.
    product->inventory = api::readInteger(dict, "inventory");
    return product;
}

void KVRProduct::encode(base::Coder& coder) const {
    coder.encodeInt64("product_id", productID);
    api::encodeText(coder, "image_url", imageUrlString);
    api::encodeText(coder, "name", name);
    // Prices and fees are float in the record, and both encode and decode use the float calls to
    // match.
    coder.encodeFloat("price", price);
    coder.encodeInt64("sales_month", salesMonth);
    coder.encodeFloat("delivery_fee", deliveryFee);
    coder.encodeInt64("tryon_num", tryonNumber);
    coder.encodeInt64("inventory", inventory);
}

// Does not touch productMaterial and glassLenss, so an object that already had them keeps its old
// values.
void KVRProduct::decode(const base::Coder& coder) {
    productID = coder.decodeInt64("product_id");
    imageUrlString = api::decodeText(coder, "image_url");
    name = api::decodeText(coder, "name");
    price = coder.decodeFloat("price");
    salesMonth = coder.decodeInt64("sales_month");
    deliveryFee = coder.decodeFloat("delivery_fee");
    tryonNumber = coder.decodeInt64("tryon_num");
    inventory = coder.decodeInt64("inventory");
}
