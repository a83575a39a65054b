#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

// The traffic extraction options per carrier; the carriers' lists are kept exactly as received.
class KVRPhoneOperator {
public:
    static std::shared_ptr<KVRPhoneOperator> phoneOperatorWithDictionary(const base::Json& dict);

    std::int64_t type = 0; // carrier code
    std::shared_ptr<const base::Json> chinaMobile;
    std::shared_ptr<const base::Json> chinaUnicom;
    std::shared_ptr<const base::Json> chinaTelecom;
};
