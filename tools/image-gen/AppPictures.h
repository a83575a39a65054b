#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "tools/image-gen/Picture.h"

namespace imagegen {

// The pictures the app names in code (tab icons, launch guides, navigation and kit icons, product page icons,
// placeholders), drawn at twice their point size. Most are found through ui::Image::named; the older guides open
// theirs as bundle files by full name ("guide_0@2x.png", and "guide0.jpg", which is therefore a real JPEG).
class AppPictures {
public:
    static std::vector<Picture> all();

    // The file that ui::Image::named finds for a name as the code writes it: "openBtn.png", "navi_back" and
    // "guidance1.jpg" become "openBtn@2x.png", "navi_back@2x.png" and "guidance1@2x.png" (our pictures are all PNG).
    static std::string fileNameFor(std::string_view requestedName);

    // The program's icon for desktops (its menu entry), in pixels a side: the sizes of the hicolor icon theme's
    // application folders that desktops look in, from the menu's 16 to the launcher's 512.
    static constexpr std::array<int, 9> kDesktopIconSizes = {16, 22, 24, 32, 48, 64, 128, 256, 512};
    // The app's mark at each of those sizes, "kelvora-<size>.png" (desktop/icons; installed as
    // share/icons/hicolor/<size>x<size>/apps/kelvora.png).
    static std::vector<Picture> desktopIcons();
    static std::string desktopIconFileName(int size);
};

} // namespace imagegen
