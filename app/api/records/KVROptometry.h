#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Coder.h"
#include "platform/base/Json.h"

// One eyeglass prescription of the user: sphere, cylinder and axis per eye, pupillary distance, a name and
// optionally a photo of the paper prescription. The prescription screens keep lists of them in keyed archives.
class KVROptometry : public base::Codable {
public:
    static std::shared_ptr<KVROptometry> optometryWithDictionary(const base::Json& dict);

    void encode(base::Coder& coder) const override;
    void decode(const base::Coder& coder) override;

    double leftDegree = 0.0; // left sphere
    double rightDegree = 0.0; // right sphere
    double leftAstigmatism = 0.0; // left cylinder
    double rightAstigmatism = 0.0; // right cylinder
    std::int64_t leftAxial = 0; // left axis
    std::int64_t rightAxial = 0; // right axis
    std::int64_t pd = 0; // pupillary distance
    std::optional<std::string> name;
    std::int64_t optometryId = 0;
    std::optional<std::string> access_token;
    bool isDefault = false; // the user's default prescription; set by the prescription list, never by reading
    std::optional<std::string> optometryImage; // photo URL of a paper prescription
    std::optional<std::string> imageHas; // the server's has-photo flag
};
