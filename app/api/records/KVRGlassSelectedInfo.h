#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

// One lens offer for a prescription, listed by the lens chooser.
class KVRGlassSelectedInfo {
public:
    static std::shared_ptr<KVRGlassSelectedInfo> glassSelectedInfoWithDictionary(const base::Json& dict);

    std::optional<std::string> glassId;
    std::optional<std::string> name;
    std::optional<std::string> fefracting; // refractive index
    std::optional<std::string> degreeMax; // highest short-sight power the lens suits, in degrees
    std::optional<std::string> degreeMin; // lowest short-sight power
    std::optional<std::string> price; // surcharge of the lens
    std::optional<std::string> optometryId;
    std::optional<std::string> cylinderMax; // highest astigmatism power, in degrees
    std::optional<std::string> cylinderMin; // lowest astigmatism power
    std::optional<std::string> degreeDesc; // range text
    std::optional<std::string> productId; // not read; set by the chooser
};
