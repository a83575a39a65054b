#pragma once

#include "platform/base/Json.h"

// Told by the lens sheet when OK is pressed, with the chosen lens entry of the lens list. Held weakly by the sheet.
class KVRdetailSelectGlassDelegate {
public:
    virtual ~KVRdetailSelectGlassDelegate() = default;
    virtual void detailSelectGlassWithLensDict(const base::Json& lensDict) = 0;
};
