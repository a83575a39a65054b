#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

// The result of a traffic extraction.
class KVRFlowExtract {
public:
    static std::shared_ptr<KVRFlowExtract> flowExtractWithDictionary(const base::Json& dict);

    std::optional<std::string> flow;
};
