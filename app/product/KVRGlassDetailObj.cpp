/*
 * Turns a product-detail reply into a record of optional texts, read-only lists and integers, and
 * writes the texts and lists back out as JSON. Building a record stores the whole reply first and
 * reads the fields second, because the lens-fitting flag is worked out from the stored copy. Lists
 * are copied too, so the record does not depend on how long the reply lives.
 */
#include "app/product/KVRGlassDetailObj.h"

#include <string_view>

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"
#include "app/kit/KVRMoney.h"
#include "platform/base/ValueReading.h"

namespace {

// A list field keeps the received array; any other kind counts as missing.
std::shared_ptr<const base::Json> readArray(const base::Json& dict, std::string_view key) {
    const base::Json* array = api::arrayForKey(dict, key);
    return array ? std::make_shared<const base::Json>(*array) : nullptr;
}

// The kind is tested before the text is taken by reference, which only works on a JSON string. A
// null pointer or another kind simply does not match.
bool isText(const base::Json* value, std::string_view text) {
    return value && value->is_string() && value->get_ref<const std::string&>() == text;
}

} // namespace

std::shared_ptr<KVRGlassDetailObj> KVRGlassDetailObj::initWithDict(const base::Json& detail) {
    auto record = std::make_shared<KVRGlassDetailObj>();
    // Must come before `setDataWithDict`, which reads `dict` for the lens flag. A reply that is
    // not an object leaves `dict` null, and the flag is then false.
    if (detail.is_object()) record->dict = std::make_shared<const base::Json>(detail);
    record->setDataWithDict(detail);
    return record;
}

void KVRGlassDetailObj::setDataWithDict(const base::Json& detail) {
    // Scalar readings: a text stays as it is, a number becomes its decimal text, lists and objects count as missing
    // (so a malformed reply never shows a JSON dump where a name belongs).
    product_id = api::readScalarText(detail, "product_id");
    name = api::readScalarText(detail, "name");
    // Unlike the other texts, the price is set whatever the reply holds, so a filled record also
    // exports one.
    price = KVRMoney::fromJsonOrZero(base::objectForKeyNotNull(detail, "price")).oneDecimalText();
    delivery_fee = api::readScalarText(detail, "delivery_fee");
    detail_url = api::readScalarText(detail, "detail_url");
    guarantee = readArray(detail, "guarantee");
    images = readArray(detail, "images");
    inventory = readArray(detail, "inventory");
    inventoryList_new = readArray(detail, "inventoryList_new");
    merchant_id = api::readScalarText(detail, "merchant_id");
    merchant_im_id = api::readScalarText(detail, "merchant_im_id");
    merchant_name = api::readScalarText(detail, "merchant_name");
    property = readArray(detail, "property");
    sales_month = api::readScalarText(detail, "sales_month");
    share_url = api::readScalarText(detail, "share_url");
    // The two id integers come from keys of their own, not from the id texts above. The sales
    // integer shares its key with the sales text.
    productIdInt = api::readInteger(detail, "productIdNum");
    merchantImIdInt = api::readInteger(detail, "merchantImIdNum");
    salesMonthInt = api::readInteger(detail, "sales_month");
    optionalGlasses = whetherCanMatchTheOpticalLenses();
}

bool KVRGlassDetailObj::whetherCanMatchTheOpticalLenses() const { return dict && canMatchOpticalLenses(*dict); }

bool KVRGlassDetailObj::canMatchOpticalLenses(const base::Json& detail) {
    const base::Json* properties = api::arrayForKey(detail, "property");
    if (!properties) return false;
    for (const auto& entry : *properties) {
        if (!isText(base::objectForKeyNotNull(entry, "name"), kLensFittingPropertyName)) continue;
        // The first entry with the name ends the search, whatever its value: if it holds another
        // value and a later duplicate holds the allowed one, the answer is still false.
        return isText(base::objectForKeyNotNull(entry, "value"), kLensFittingAllowedValue);
    }
    return false;
}

// The integers, the lens flag and `dict` are not written. A record built again from this output
// therefore has 0 in `productIdInt` and `merchantImIdInt`, whose keys are absent. A product id
// received as the number 12 leaves as the text "12".
base::Json KVRGlassDetailObj::getDictFromDetailObj() const {
    base::Json out = base::Json::object();
    auto putText = [&out](const char* key, const std::optional<std::string>& value) {
        if (value) out[key] = *value;
    };
    // Copies the list's contents into the result, so changing the result leaves the record's
    // shared list untouched.
    auto putList = [&out](const char* key, const std::shared_ptr<const base::Json>& value) {
        if (value) out[key] = *value;
    };
    putText("product_id", product_id);
    putText("name", name);
    putText("price", price);
    putText("delivery_fee", delivery_fee);
    putText("detail_url", detail_url);
    putList("guarantee", guarantee);
    putList("images", images);
    putList("inventory", inventory);
    putList("inventoryList_new", inventoryList_new);
    putText("merchant_id", merchant_id);
    putText("merchant_im_id", merchant_im_id);
    putText("merchant_name", merchant_name);
    putList("property", property);
    putText("sales_month", sales_month);
    putText("share_url", share_url);
    return out;
}
