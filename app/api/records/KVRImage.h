#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Coder.h"
#include "platform/base/Json.h"

// The reply to an image upload.
class KVRImage : public base::Codable {
public:
    static std::shared_ptr<KVRImage> imageWithDict(const base::Json& dict);

    void encode(base::Coder& coder) const override;
    void decode(const base::Coder& coder) override;

    std::optional<std::string> name;
    std::optional<std::string> thumb; // thumbnail URL
    std::optional<std::string> url; // full picture URL
};
