/*
 * Lays out a titled strip with a row of square photo tiles and a hint beneath, all sized from the
 * screen width.
 */
#include "app/reviews/KVRAfterMarketingSaleServiceAddImageView.h"

#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

// On a screen 375 wide a tile is 105, so the 345-point grid holds 315 points of tiles and leaves
// 30 for the gaps.
double KVRAfterMarketingSaleServiceAddImageView::tileSide() { return (ui::Screen::main().size().width - 60) / 3; }

KVRAfterMarketingSaleServiceAddImageView::KVRAfterMarketingSaleServiceAddImageView()
    : KVRPhotoGridView({0, 0, ui::Screen::main().size().width, tileSide() + 38 + 48}, kSlotCount) {
    const double W = ui::Screen::main().size().width;
    setAccessibilityIdentifier("addImageView");
    auto title = ui::Label::create({15, 0, W / 2, 38});
    title->setText("添加照片");
    title->setFont(ui::Font::systemFont(14));
    title->setTextColor(ui::Color::fromRGB255(56, 49, 49));
    addSubview(title);
    auto hint = ui::Label::create({15, 38 + tileSide() + 24 - 19, W - 30, 38});
    hint->setText(kHint);
    hint->setFont(ui::Font::systemFont(13));
    hint->setTextColor(ui::Color::fromRGB255(134, 134, 134));
    addSubview(hint);
}

std::shared_ptr<KVRAfterMarketingSaleServiceAddImageView> KVRAfterMarketingSaleServiceAddImageView::create() {
    auto view = std::make_shared<KVRAfterMarketingSaleServiceAddImageView>();
    const double W = ui::Screen::main().size().width;
    // The constructor's own body adds just the two labels; the grid is placed here, directly under
    // the 38-point title.
    view->addGrid({15, 38, W - 30, tileSide()}, tileSide());
    return view;
}
