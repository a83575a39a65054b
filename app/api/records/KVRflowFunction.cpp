/*
 * Fills one earning task from a reply dictionary, with the numbers and the flag falling back to 0
 * and false when absent.
 */
#include "app/api/records/KVRflowFunction.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRflowFunction> KVRflowFunction::flowFunctionWithDictionary(const base::Json& dict) {
    auto function = std::make_shared<KVRflowFunction>();
    if (!dict.is_object()) {
        return function;
    }
    // An absent id reads as 0, the same as an id sent as 0.
    function->ID = api::readInteger(dict, "id");
    function->imageUrl = api::readText(dict, "img_url");
    function->title = api::readText(dict, "title");
    function->name = api::readText(dict, "name");
    function->actionText = api::readText(dict, "action_text");
    function->isClick = api::readFlag(dict, "is_click");
    function->type = api::readInteger(dict, "type");
    // The two URLs are independent: either can be unset while the other is present.
    function->shareUrl = api::readText(dict, "share_url");
    function->detailUrl = api::readText(dict, "detail_url");
    return function;
}
