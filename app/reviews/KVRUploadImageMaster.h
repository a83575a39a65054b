#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Image;
class ViewController;
} // namespace ui

// Uploads photos to the shop's image endpoint ("/optometry/image/upload", one JPEG part of about 1 MiB at most),
// one after another, collecting the addresses the server gives them. While a photo of a batch uploads, a HUD over
// the whole window says which one ("上传第%d张..."). Every call ends in exactly one callback, on the main thread:
// a result and no message, or no result and a message for the user.
class KVRUploadImageMaster {
public:
    static constexpr const char* kMissingImageText = "图片资源不存在!";
    static constexpr const char* kUploadFailedText = "网络请求失败，请稍后再试！";
    static constexpr const char* kBatchProgressFormat = "上传第%d张...";
    static constexpr const char* kUploadingText = "上传中...";
    static constexpr const char* kUploadSucceededText = "上传成功";
    static constexpr const char* kUploadFailedHudText = "上传失败";
    // The pause after each successful upload before it is reported.
    static constexpr double kPauseSeconds = 1.0;

    using Images = std::vector<std::shared_ptr<ui::Image>>;
    using BatchCallBack =
        std::function<void(std::optional<std::vector<std::string>> urls, std::optional<std::string> message)>;
    using ImageCallBack = std::function<void(std::optional<std::string> url, std::optional<std::string> message)>;

    static KVRUploadImageMaster& shareMaster();

    // The photos in order; their addresses in the same order, or kUploadFailedText as soon as one fails (the rest
    // are not sent). Nothing for a list (kMissingImageText).
    static void uploadImages(const std::optional<Images>& images, BatchCallBack callBack);
    // One photo with the HUD texts "上传中...", then "上传成功" or "上传失败".
    static void uploadImage(const std::shared_ptr<ui::Image>& image, ImageCallBack callBack);

    // One step of the running batch: uploads the photo at `uploadIndex` with its progress HUD.
    void uploadNextImage(const Images& images, BatchCallBack callBack);
    // One photo without HUD texts; the address is reported a second after the reply.
    void uploadImageWithoutHud(const std::shared_ptr<ui::Image>& image, ImageCallBack callBack);

    // The place, in the running batch, of the photo being uploaded, and the addresses collected so far.
    std::int32_t uploadIndex = 0;
    std::vector<std::string> urlArr;

private:
    KVRUploadImageMaster() = default;
    // The screen the HUDs cover: the root of the application's first window.
    static std::shared_ptr<ui::ViewController> hudController();
    // Posts one photo's JPEG; `done` gets the address of a reply that has one, nothing for any failure.
    static void postJpeg(const std::string& jpeg, std::function<void(std::optional<std::string> url)> done);
    std::uint64_t batch_ = 0;
};
