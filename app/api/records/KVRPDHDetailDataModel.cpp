/*
 * Builds a function page from its reply, gives out products by index and archives the page. The
 * list's absence is kept apart from an empty list.
 */
#include "app/api/records/KVRPDHDetailDataModel.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRPDHDetailDataModel> KVRPDHDetailDataModel::modelWithDict(const base::Json& dict) {
    auto model = std::make_shared<KVRPDHDetailDataModel>();
    if (!dict.is_object()) return model;
    // Only a JSON string is taken; a number under this key leaves the picture absent.
    if (const auto* image = base::objectForKeyNotNull(dict, "function_image"); image && image->is_string()) {
        model->functionImage = image->get<std::string>();
    }
    if (const base::Json* products = api::arrayForKey(dict, "function_product")) {
        // Created before the loop, so an empty array gives a present, empty list rather than an
        // absent one.
        model->functionProducts.emplace();
        for (const auto& entry : *products) {
            // Skipped entries leave no gap: object, 5, object gives two products at indexes 0 and
            // 1.
            if (entry.is_object()) model->functionProducts->push_back(KVRPDHProductModel::productWithDict(entry));
        }
    }
    return model;
}

std::shared_ptr<KVRPDHProductModel> KVRPDHDetailDataModel::productAt(std::size_t index) const {
    // The absent list is tested first, because size() must not be reached on an empty optional.
    if (!functionProducts || index >= functionProducts->size()) return nullptr;
    return (*functionProducts)[index];
}

void KVRPDHDetailDataModel::encode(base::Coder& coder) const {
    api::encodeText(coder, "functionImage", functionImage);
    api::encodeList(coder, "functionProducts", functionProducts);
}

void KVRPDHDetailDataModel::decode(const base::Coder& coder) {
    functionImage = api::decodeText(coder, "functionImage");
    functionProducts = api::decodeList<KVRPDHProductModel>(coder, "functionProducts");
}
