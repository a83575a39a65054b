#pragma once

#include <memory>
#include <optional>
#include <string>

class KVRShare;

namespace ui {
class ImageView;
class Label;
class TextView;
class View;
} // namespace ui

// What the three share rows have in common: the owner's round avatar and name (the current user's, as the list
// shows only the user's own shares), a read-only text and pictures with the share placeholder.
struct MineShareCellParts {
    static constexpr const char* kAvatarPlaceholder = "user_info_default_avatar";
    static constexpr const char* kPicturePlaceholder = "share_product_default_image";

    static std::shared_ptr<ui::ImageView> makeAvatar(ui::View& parent, const char* identifier, double x, double y,
                                                     double size);
    static std::shared_ptr<ui::Label> makeLabel(ui::View& parent, const char* identifier, double fontSize,
                                                int grey);
    static std::shared_ptr<ui::TextView> makeText(ui::View& parent, const char* identifier);
    static std::shared_ptr<ui::ImageView> makePicture(ui::View& parent, const char* identifier);

    // The current user's avatar and name (the nickname, else the mobile number).
    static void showOwner(ui::ImageView* avatar, ui::Label* name);
    // The picture at `url` over the share placeholder; the placeholder alone without an address.
    static void showPicture(ui::ImageView* picture, const std::optional<std::string>& url);
};
