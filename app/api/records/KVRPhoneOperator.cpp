/*
 * Reads the carrier code as an integer and each carrier's options as untouched JSON, so their
 * layout is left to the code that uses them.
 */
#include "app/api/records/KVRPhoneOperator.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRPhoneOperator> KVRPhoneOperator::phoneOperatorWithDictionary(const base::Json& dict) {
    auto phoneOperator = std::make_shared<KVRPhoneOperator>();
    // For a non-object the code stays 0 and the three carrier pointers stay null.
    if (!dict.is_object()) {
        return phoneOperator;
    }
    phoneOperator->type = api::readInteger(dict, "phone_operator_type");
    phoneOperator->chinaMobile = api::readJson(dict, "china_mobile");
    phoneOperator->chinaUnicom = api::readJson(dict, "china_unicom");
    phoneOperator->chinaTelecom = api::readJson(dict, "china_telecom");
    return phoneOperator;
}
