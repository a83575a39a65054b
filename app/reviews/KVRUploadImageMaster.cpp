/*
 * Turns photos into JPEGs and posts them, either singly or as a batch that sends the next photo
 * only after the previous one has succeeded. A batch keeps its position and collected addresses in
 * the one shared instance, so starting another takes that state over. Single uploads go through
 * the same postJpeg but leave the batch state alone. Progress and results are shown on the first
 * window's root controller, and uploads go on without a HUD when there is none.
 */
#include "app/reviews/KVRUploadImageMaster.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "app/api/KvrApi.h"
#include "app/kit/UIViewControllerLoading.h"
#include "app/kit/TTJpegForUpload.h"
#include "app/reviews/ReviewReplyValues.h"
#include "platform/base/Dispatch.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

KVRUploadImageMaster& KVRUploadImageMaster::shareMaster() {
    static KVRUploadImageMaster master;
    return master;
}

std::shared_ptr<ui::ViewController> KVRUploadImageMaster::hudController() {
    const auto windows = ui::Application::shared().windows();
    return windows.empty() ? nullptr : windows.front()->rootViewController();
}

void KVRUploadImageMaster::postJpeg(const std::string& jpeg, std::function<void(std::optional<std::string>)> done) {
    KvrApi::sharedKvrApi().uploadOptometryImage(jpeg, [done](std::shared_ptr<const base::Json> data,
                                                             std::optional<KvrError>) {
        const base::Json* url = data ? reviewreply::member(*data, "image_url") : nullptr;
        // The error itself is not looked at: whatever the cause, a reply without a non-empty
        // string address counts as failed.
        if (url && url->is_string() && !url->get_ref<const std::string&>().empty()) {
            done(url->get<std::string>());
        } else {
            done(std::nullopt);
        }
    });
}

void KVRUploadImageMaster::uploadImages(const std::optional<Images>& images, BatchCallBack callBack) {
    // No list at all is an error, whereas an empty list succeeds with no addresses.
    if (!images) {
        if (callBack) callBack(std::nullopt, std::string(kMissingImageText));
        return;
    }
    auto& master = shareMaster();
    master.uploadIndex = 0;
    master.urlArr.clear();
    // The new number marks the callbacks of an earlier batch as outdated; it must change before
    // the first photo starts, because uploadNextImage captures it.
    ++master.batch_;
    master.uploadNextImage(*images, std::move(callBack));
}

void KVRUploadImageMaster::uploadNextImage(const Images& images, BatchCallBack callBack) {
    if (uploadIndex < 0 || static_cast<std::size_t>(uploadIndex) >= images.size()) {
        // An empty batch: nothing to send, nothing collected.
        if (callBack) callBack(urlArr, std::nullopt);
        return;
    }
    if (auto controller = hudController()) {
        char text[64];
        // The index counts from 0 and the text from 1, so the first photo shows as 1.
        std::snprintf(text, sizeof text, kBatchProgressFormat, static_cast<int>(uploadIndex + 1));
        UIViewControllerLoading::showLoadingHUDWithText(*controller, text);
    }
    const std::uint64_t batch = batch_;
    uploadImageWithoutHud(
        images[static_cast<std::size_t>(uploadIndex)],
        [this, images, callBack, batch](std::optional<std::string> url, std::optional<std::string>) {
            // A newer batch took over the shared state: this one is over.
            if (batch != batch_) return;
            if (auto controller = hudController()) UIViewControllerLoading::hideLoadingHUDs(*controller);
            if (!url) {
                // Whatever went wrong with the photo, the batch reports one text, and the photos after it stay.
                if (callBack) callBack(std::nullopt, std::string(kUploadFailedText));
                return;
            }
            urlArr.push_back(*url);
            // With three photos the index goes 0, 1, 2; after the third, 2 + 1 is no longer below
            // 3 and the three addresses are reported.
            if (static_cast<std::size_t>(uploadIndex) + 1 < images.size()) {
                ++uploadIndex;
                uploadNextImage(images, callBack);
            } else if (callBack) {
                callBack(urlArr, std::nullopt);
            }
        });
}

void KVRUploadImageMaster::uploadImageWithoutHud(const std::shared_ptr<ui::Image>& image, ImageCallBack callBack) {
    auto jpeg = image ? TTJpegForUpload::jpegForUpload(*image) : std::nullopt;
    // An absent photo, or one that yields no JPEG, is reported at once, before this function
    // returns and without a request.
    if (!jpeg) {
        if (callBack) callBack(std::nullopt, std::string(kMissingImageText));
        return;
    }
    postJpeg(jpeg->data, [callBack](std::optional<std::string> url) {
        if (!url) {
            if (callBack) callBack(std::nullopt, std::string(kUploadFailedText));
            return;
        }
        // The pause also spaces out a batch, since its next photo starts only from this callback.
        // Failures are reported without it.
        base::dispatch::after(kPauseSeconds, [callBack, url] {
            if (auto controller = hudController()) UIViewControllerLoading::hideLoadingHUDs(*controller);
            if (callBack) callBack(url, std::nullopt);
        });
    });
}

void KVRUploadImageMaster::uploadImage(const std::shared_ptr<ui::Image>& image, ImageCallBack callBack) {
    auto jpeg = image ? TTJpegForUpload::jpegForUpload(*image) : std::nullopt;
    // Checked before the HUD goes up, so a missing photo leaves no loading text behind.
    if (!jpeg) {
        if (callBack) callBack(std::nullopt, std::string(kMissingImageText));
        return;
    }
    if (auto controller = hudController()) UIViewControllerLoading::showLoadingHUDWithText(*controller, kUploadingText);
    postJpeg(jpeg->data, [callBack](std::optional<std::string> url) {
        auto controller = hudController();
        if (!url) {
            if (controller) UIViewControllerLoading::showHUDWithSuccess(*controller, kUploadFailedHudText);
            if (callBack) callBack(std::nullopt, std::string(kUploadFailedText));
            return;
        }
        if (controller) UIViewControllerLoading::showHUDWithSuccess(*controller, kUploadSucceededText);
        // The success text gets its second on screen before the caller, who may leave the screen,
        // hears of it.
        base::dispatch::after(kPauseSeconds, [callBack, url] {
            if (callBack) callBack(url, std::nullopt);
        });
    });
}
