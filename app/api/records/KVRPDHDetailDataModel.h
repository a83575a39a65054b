#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/api/records/KVRPDHProductModel.h"
#include "platform/base/Coder.h"
#include "platform/base/Json.h"

// The data of one function page reply: the function's banner picture and its products in server order. A model
// made with its constructor stands for a page not loaded yet.
class KVRPDHDetailDataModel : public base::Codable {
public:
    // From the reply's data object. Entries of "function_product" that are not objects are skipped; a missing or
    // non-array "function_product" leaves the list absent, which readers treat as empty.
    static std::shared_ptr<KVRPDHDetailDataModel> modelWithDict(const base::Json& dict);

    void encode(base::Coder& coder) const override;
    void decode(const base::Coder& coder) override;

    std::size_t productCount() const { return functionProducts ? functionProducts->size() : 0; }
    // The product at `index`, or nullptr when the index is outside the list.
    std::shared_ptr<KVRPDHProductModel> productAt(std::size_t index) const;

    std::optional<std::string> functionImage; // "function_image": the banner picture's URL
    std::optional<std::vector<std::shared_ptr<KVRPDHProductModel>>> functionProducts; // "function_product"
};
