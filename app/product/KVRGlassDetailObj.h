#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

// One product as the product-detail reply describes it (glasses and accessory goods alike). The pages keep the
// reply's detail object itself for most reading; this record is what the customer-service chat builds its
// product card from.
class KVRGlassDetailObj {
public:
    // The property entry and value that allow lenses to be fitted to a frame.
    static constexpr const char* kLensFittingPropertyName = "是否可配其他镜片";
    static constexpr const char* kLensFittingAllowedValue = "可配光学镜片";

    // An empty record (`init`).
    KVRGlassDetailObj() = default;
    // Keeps a copy of the detail object in `dict` and fills every field from it.
    static std::shared_ptr<KVRGlassDetailObj> initWithDict(const base::Json& detail);

    // Fills the fields from `detail` (not `dict`), then computes `optionalGlasses` from `dict`. Texts and lists
    // that are missing, null or of the wrong kind stay empty; numbers read as 0; a missing price reads "0.0".
    void setDataWithDict(const base::Json& detail);
    // The lens-fitting rule applied to `dict`.
    bool whetherCanMatchTheOpticalLenses() const;
    // The rule on any detail object: the first "property" entry named "是否可配其他镜片" decides, by whether its
    // value is "可配光学镜片"; without such an entry (or without a list) lenses cannot be fitted.
    static bool canMatchOpticalLenses(const base::Json& detail);
    // The fifteen fields from `product_id` to `share_url` under their wire keys; empty fields are left out.
    base::Json getDictFromDetailObj() const;

    // A copy of the whole detail object; nullptr for an empty record or when the reply was not a dictionary.
    std::shared_ptr<const base::Json> dict;
    std::optional<std::string> product_id;
    std::optional<std::string> name;
    std::optional<std::string> price; // one decimal, two when it has single fen: "199.0", "99.95"
    std::optional<std::string> delivery_fee;
    std::optional<std::string> detail_url;
    std::shared_ptr<const base::Json> guarantee;         // list of texts
    std::shared_ptr<const base::Json> images;            // list of {"url", "corlor_id"}
    std::shared_ptr<const base::Json> inventory;         // list, kept as received
    std::shared_ptr<const base::Json> inventoryList_new; // list of colour entries
    std::optional<std::string> merchant_id;
    std::optional<std::string> merchant_im_id;
    std::optional<std::string> merchant_name;
    std::shared_ptr<const base::Json> property; // list of {"name", "value"}
    std::optional<std::string> sales_month;
    std::optional<std::string> share_url;
    std::int64_t productIdInt = 0;
    std::int64_t merchantImIdInt = 0;
    std::int64_t salesMonthInt = 0;
    bool optionalGlasses = false;
    // Never filled; kept for callers that expect the field.
    std::shared_ptr<const base::Json> inventorys;
};
