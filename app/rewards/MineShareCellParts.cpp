/*
 * Makes and fills the views that share rows have in common. The make functions create a view, add
 * it to the parent and return it; the parent then owns it, so a cell can do with a weak pointer.
 * The show functions accept a null view and use a placeholder where there is no picture address.
 */
#include "app/rewards/MineShareCellParts.h"

#include "app/api/records/KVRUser.h"
#include "app/rewards/KVRUserUpdate.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

std::shared_ptr<ui::ImageView> MineShareCellParts::makeAvatar(ui::View& parent, const char* identifier, double x,
                                                              double y, double size) {
    auto avatar = ui::ImageView::create({x, y, size, size});
    avatar->setAccessibilityIdentifier(identifier);
    // Filling lets a picture that is not square reach past the frame; the clipping set below cuts
    // it to the circle, of radius 15 for a size of 30.
    avatar->setContentMode(ui::ContentMode::ScaleAspectFill);
    // Round, as laid out: half its width.
    avatar->setCornerRadius(size / 2);
    avatar->setClipsToBounds(true);
    parent.addSubview(avatar);
    return avatar;
}

std::shared_ptr<ui::Label> MineShareCellParts::makeLabel(ui::View& parent, const char* identifier, double fontSize,
                                                         int grey) {
    // Made without a frame, so the cell has to place it in layoutSubviews. The one `grey` value
    // serves all three colour channels.
    auto label = ui::Label::create();
    label->setAccessibilityIdentifier(identifier);
    label->setFont(ui::Font::systemFont(fontSize));
    label->setTextColor(ui::Color::fromRGB255(grey, grey, grey));
    parent.addSubview(label);
    return label;
}

std::shared_ptr<ui::TextView> MineShareCellParts::makeText(ui::View& parent, const char* identifier) {
    auto text = std::make_shared<ui::TextView>();
    text->setAccessibilityIdentifier(identifier);
    text->setEditable(false);
    // Taps go to the row and its buttons, never into the text.
    text->setUserInteractionEnabled(false);
    text->setFont(ui::Font::systemFont(14));
    text->setBackgroundColor(ui::Color::clear());
    parent.addSubview(text);
    return text;
}

std::shared_ptr<ui::ImageView> MineShareCellParts::makePicture(ui::View& parent, const char* identifier) {
    auto picture = ui::ImageView::create();
    picture->setAccessibilityIdentifier(identifier);
    picture->setContentMode(ui::ContentMode::ScaleAspectFill);
    picture->setClipsToBounds(true);
    parent.addSubview(picture);
    return picture;
}

void MineShareCellParts::showOwner(ui::ImageView* avatar, ui::Label* name) {
    // Looked up at each call, so a row filled again after a profile change shows the new name and
    // avatar. It may be null, which both parts below allow for.
    auto user = KVRUserUpdate::currentUser();
    if (avatar) {
        auto placeholder = ui::Image::named(kAvatarPlaceholder);
        const std::string url = user && user->headImageUrl ? *user->headImageUrl : "";
        // A missing and an empty address end up alike: the placeholder is set directly and no
        // download is started.
        if (url.empty()) avatar->setImage(placeholder);
        else avatar->setImageWithURL(url, placeholder);
    }
    if (name) {
        // An empty nickname counts as none. A user with nickname "" and mobile "123" is shown as
        // "123"; without a user the name is empty.
        const bool hasNickName = user && user->nickName && !user->nickName->empty();
        name->setText(hasNickName ? *user->nickName : (user ? user->mobile.value_or("") : std::string()));
    }
}

void MineShareCellParts::showPicture(ui::ImageView* picture, const std::optional<std::string>& url) {
    // Callers pass what locking a weak pointer gave them, so null means the view is gone and there
    // is nothing to fill.
    if (!picture) return;
    auto placeholder = ui::Image::named(kPicturePlaceholder);
    // Setting the placeholder also removes the picture a reused row still shows from another
    // share.
    if (!url || url->empty()) picture->setImage(placeholder);
    else picture->setImageWithURL(*url, placeholder);
}
