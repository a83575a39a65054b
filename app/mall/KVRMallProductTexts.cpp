/*
 * Turns a product's price, monthly sales and material into label text.
 */
#include "app/mall/KVRMallProductTexts.h"

#include <nlohmann/json.hpp>

#include "app/api/records/KVRProduct.h"
#include "app/kit/KVRMoney.h"

std::string KVRMallProductTexts::priceText(const KVRProduct& product) {
    return KVRMoney::fromJson(base::Json(static_cast<double>(product.price))).value_or(KVRMoney()).oneDecimalText();
}

std::string KVRMallProductTexts::salesText(const KVRProduct& product) {
    return "月销量:" + std::to_string(product.salesMonth);
}

std::string KVRMallProductTexts::materialText(const KVRProduct& product) {
    // The blank stays even when a part is missing: without a material the text starts with it, and
    // without both it is a single blank.
    return product.productMaterial.value_or("") + " " + product.glassLenss.value_or("");
}
