/*
 * Declares a two-text record in which the time is kept as text and is not parsed into a date.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

// One parcel tracking entry.
class KVRExpressContentInfo {
public:
    static std::shared_ptr<KVRExpressContentInfo> expressContentInfoWithDictionary(const base::Json& dict);

    std::optional<std::string> info;
    std::optional<std::string> time; // display text
};
