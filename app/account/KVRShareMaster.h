#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/sdk/wechat/Request.h"

namespace ui {
class Image;
class ViewController;
} // namespace ui

class ShareView;

// Told whether a share was handed to WeChat: true only when WeChat took the request; false when the sheet was
// cancelled, WeChat is missing, or the message could not be sent (too long a text, no address, a thumbnail that
// would not fit).
class KVRShareMasterDelegate {
public:
    virtual ~KVRShareMasterDelegate() = default;
    virtual void shareResult(bool succeeded) = 0;
};

// Shares a web page to WeChat Moments or to a WeChat friend from the bottom share sheet. The newest master is also
// kept by the class, so it lives while its sheet is up even when the caller drops it. Main thread only.
class KVRShareMaster : public std::enable_shared_from_this<KVRShareMaster> {
public:
    // Types the callers pass with the target: 99 shares the caller's texts; 1 and 4 fixed campaign texts.
    static constexpr int kShareTypeCustom = 99;
    static constexpr const char* kMediaTagName = "WECHAT_TAG_JUMP_SHOWRANK";
    static constexpr std::size_t kMaxThumbBytes = 32 * 1024;
    static constexpr double kThumbHeight = 100;
    static constexpr double kMaxThumbWidth = 300;
    static constexpr double kTryLiveThumbHeight = 400;
    static constexpr const char* kGuidanceFileName = "guidance3.jpg";

    // A new master whose sheet covers the controller's view, on top of its subviews.
    static std::shared_ptr<KVRShareMaster> shareDetialWithCurrentVC(const std::shared_ptr<ui::ViewController>& controller);
    // A new master whose sheet is built but hidden and on no view.
    static std::shared_ptr<KVRShareMaster> shareMaster();

    KVRShareMaster();

    // Keeps the four values for the next share.
    void shareDetialWithTittle(const std::string& tittle, const std::string& description,
                               std::shared_ptr<ui::Image> image, const std::string& url);
    // Hide the sheet and send the stored page; each reports the outcome to the delegate and returns it.
    bool circleBtnPressWith(int shareType);
    bool friendsBtnPressWith(int shareType);
    // Hides the sheet and reports false.
    void bottomBtnPress();
    // Calls `handler` when the shopper taps a target on the sheet: true for WeChat Moments, false for a friend.
    void onTargetChosen(std::function<void(bool timeline)> handler);

    const std::shared_ptr<ShareView>& shareView() const { return shareView_; }
    std::shared_ptr<KVRShareMasterDelegate> shareDelegate() const { return shareDelegate_.lock(); }
    void setShareDelegate(std::weak_ptr<KVRShareMasterDelegate> delegate) { shareDelegate_ = std::move(delegate); }

    const std::string& tittle() const { return tittle_; }
    const std::string& description() const { return description_; }
    const std::shared_ptr<ui::Image>& image() const { return image_; }
    const std::string& url() const { return url_; }

    // The web-page message for a type and scene from the stored values (titles as the type table says); nothing
    // when the stored picture cannot be made into a thumbnail.
    std::optional<sdk::wechat::MediaMessage> webpageMessage(int shareType, sdk::wechat::Scene scene) const;
    // The thumbnail: the picture redrawn 100 points high (at most 300 wide), as JPEG within WeChat's 32 KB; empty
    // for no picture or one without size; nothing for a picture that cannot be brought under the limit.
    static std::optional<std::string> thumbnailData(const std::shared_ptr<ui::Image>& image);
    // The picture type named by the first byte of image data ("image/jpeg", "image/png", …), else nothing.
    static std::optional<std::string> typeForImageData(const std::string& data);

    // Keep the four values, then share the picture itself (its PNG data, with a thumbnail 400 points high) to
    // Moments for type 0 and to a friend for any other type; the outcome goes to the delegate and is returned.
    bool shareTryLiveWithTittle(const std::string& tittle, const std::string& description,
                                std::shared_ptr<ui::Image> image, const std::string& url, int shareType);
    // Keep the four values, hide the sheet, then share the stored page with the stored title and description
    // (thumbnail 100 points high) to Moments for type 0 and to a friend for any other type; reported as above.
    bool shareCategoryWithTittle(const std::string& tittle, const std::string& description,
                                 std::shared_ptr<ui::Image> image, const std::string& url, int shareType);
    // The path of "guidance3.jpg" in the documents folder. The picture is encoded as JPEG at full quality (type
    // "JPG") or as PNG (type "PNG") but not written; the width of the picture found at the path is logged.
    static std::filesystem::path filePathOfImage(const std::shared_ptr<ui::Image>& image, const std::string& name,
                                                 const std::string& type);
    // The thumbnail of a given height (at most three times as wide), as JPEG within WeChat's 32 KB; as
    // thumbnailData.
    static std::optional<std::string> thumbnailData(const std::shared_ptr<ui::Image>& image, double height);

private:
    bool send(int shareType, sdk::wechat::Scene scene);
    bool sendRequest(sdk::wechat::SendMessageToWXReq request);
    bool determineWhetherToInstall();
    void report(bool succeeded);
    void wireSheet();

    std::string tittle_;
    std::string description_;
    std::shared_ptr<ui::Image> image_;
    std::string url_;
    std::shared_ptr<ShareView> shareView_;
    std::weak_ptr<KVRShareMasterDelegate> shareDelegate_;
};
