/*
 * Declares an archivable record whose numbers start at 0 and whose one text starts unset.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Coder.h"
#include "platform/base/Json.h"

// One product of a share.
class KVRShareItem : public base::Codable {
public:
    static std::shared_ptr<KVRShareItem> shareItemWithDict(const base::Json& dict);

    void encode(base::Coder& coder) const override;
    // Replaces the fields of an existing object, so a default-constructed item can be filled from
    // an archive.
    void decode(const base::Coder& coder) override;

    std::int64_t shareItemID = 0;
    std::int64_t shareID = 0;
    std::int64_t productID = 0;
    std::optional<std::string> size;
    std::int64_t colorID = 0;
    std::int64_t vote = 0; // number of votes
};
