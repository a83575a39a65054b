#pragma once

#include <optional>
#include <string>

// Told by the frame sheet when OK is pressed, with the chosen "size" and colour id. Held weakly by the sheet.
class KVRdetailSelectFrameDelegate {
public:
    virtual ~KVRdetailSelectFrameDelegate() = default;
    virtual void detailSelectFrameViewWithSize(const std::optional<std::string>& size,
                                               const std::optional<std::string>& colorId) = 0;
};
