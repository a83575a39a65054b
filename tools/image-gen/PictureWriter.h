#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/image-gen/Picture.h"

namespace imagegen {

// Draws pictures into PNG files of a folder. The same pictures give the same bytes on the same machine.
class PictureWriter {
public:
    // Creates the folder when needed; stops at the first failure and says why in `error`.
    static bool writeAll(const std::vector<Picture>& pictures, const std::filesystem::path& folder,
                         std::string* error);
};

} // namespace imagegen
