/*
 * Shows the placeholder, then a picture from the memory cache at once or from the loader later.
 */
#include "app/kit/UIButtonWebCache.h"

#include "platform/net/ImageLoader.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

void UIButtonWebCache::setImageWithURL(const std::shared_ptr<ui::Button>& button, const std::string& url,
                                       std::shared_ptr<ui::Image> placeholder, ui::ControlState state) {
    if (!button) return;
    auto& loader = net::ImageLoader::shared();
    // Comes first, even for an empty URL, so that an older download cannot replace what is set
    // below.
    loader.cancelFor(button.get());
    button->setImage(std::move(placeholder), state);
    if (url.empty()) return;
    if (auto cached = loader.memoryCached(url)) {
        // Scale 2 makes a bitmap 100 pixels wide appear 50 points wide; both paths use it so that
        // cached and loaded pictures have the same size.
        button->setImage(ui::Image::fromBitmap(cached, 2.0), state);
        return;
    }
    // A pending download must not keep the button alive.
    std::weak_ptr<ui::Button> weak = button;
    loader.loadFor(button.get(), url, [weak, state](std::shared_ptr<const base::Bitmap> bitmap,
                                                     std::optional<net::HttpError>) {
        auto strong = weak.lock();
        if (!strong || !bitmap) return;
        if (auto image = ui::Image::fromBitmap(bitmap, 2.0)) strong->setImage(image, state);
    });
}
