/*
 * Sends a web page or a picture to WeChat and tells the delegate how it went. A factory builds a
 * master, wires its sheet and keeps it as the newest one; the caller then stores the texts,
 * picture and address, and a send method turns them into a request. Each sending path checks for
 * WeChat before it makes the thumbnail, and ends in a single report, either at the step that
 * failed or in sendRequest.
 */
#include "app/account/KVRShareMaster.h"

#include <algorithm>
#include <cmath>

#include "app/account/ShareView.h"
#include "app/api/ApiLog.h"
#include "platform/base/Sandbox.h"
#include "platform/base/ValueReading.h"
#include "platform/sdk/wechat/Api.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewController.h"

namespace {

std::shared_ptr<KVRShareMaster>& newestShareMaster() {
    static std::shared_ptr<KVRShareMaster> master;
    return master;
}

} // namespace

KVRShareMaster::KVRShareMaster() : shareView_(std::make_shared<ShareView>()) {}

std::shared_ptr<KVRShareMaster> KVRShareMaster::shareMaster() {
    auto master = std::make_shared<KVRShareMaster>();
    // Has to run after make_shared, because weak_from_this gives an empty pointer while the
    // constructor runs. A master made with the constructor alone has a sheet whose cancel controls
    // are not connected.
    master->wireSheet();
    master->shareView_->setHidden(true);
    newestShareMaster() = master;
    return master;
}

std::shared_ptr<KVRShareMaster> KVRShareMaster::shareDetialWithCurrentVC(
    const std::shared_ptr<ui::ViewController>& controller) {
    auto master = std::make_shared<KVRShareMaster>();
    master->wireSheet();
    newestShareMaster() = master;
    if (controller) {
        auto view = controller->view();
        // The sheet keeps its own size and only its origin moves: in a view 800 high, a sheet 300
        // high lands at y = 500.
        ui::Rect frame = master->shareView_->frame();
        // The sheet's bottom edge on the view's bottom edge, in the view's own coordinates (where the sheet
        // lives), so that a view lying under a navigation bar still shows the whole panel.
        frame.origin.y = view->bounds().height() - frame.height();
        frame.origin.x = 0;
        master->shareView_->setFrame(frame);
        view->addSubview(master->shareView_);
    }
    return master;
}

void KVRShareMaster::wireSheet() {
    // The master owns the sheet and the sheet keeps these closures, so a strong pointer here would
    // make a cycle and neither would be freed.
    std::weak_ptr<KVRShareMaster> weak = weak_from_this();
    const auto cancel = [weak] {
        if (auto self = weak.lock()) self->bottomBtnPress();
    };
    shareView_->bottomBtn()->addAction(ui::ControlEvent::TouchUpInside, [cancel](ui::Control&) { cancel(); });
    auto tap = std::make_shared<ui::TapGestureRecognizer>([cancel](ui::GestureRecognizer&) { cancel(); });
    shareView_->touchView()->addGestureRecognizer(tap);
    auto swipe = std::make_shared<ui::SwipeGestureRecognizer>([cancel](ui::GestureRecognizer&) { cancel(); });
    swipe->setDirection(ui::SwipeDirection::Down);
    shareView_->touchView()->addGestureRecognizer(swipe);
}

void KVRShareMaster::shareDetialWithTittle(const std::string& tittle, const std::string& description,
                                           std::shared_ptr<ui::Image> image, const std::string& url) {
    tittle_ = tittle;
    description_ = description;
    image_ = std::move(image);
    url_ = url;
}

// Only passes the choice on; the handler has to call circleBtnPressWith or friendsBtnPressWith
// itself for anything to be sent. The sheet's buttons keep copies of the handler, so one that
// holds the master strongly would keep it alive through its own sheet.
void KVRShareMaster::onTargetChosen(std::function<void(bool timeline)> handler) {
    if (!shareView_ || !handler) return;
    shareView_->circleBtn()->addAction(ui::ControlEvent::TouchUpInside, [handler](ui::Control&) { handler(true); });
    shareView_->friendsBtn()->addAction(ui::ControlEvent::TouchUpInside, [handler](ui::Control&) { handler(false); });
}

bool KVRShareMaster::circleBtnPressWith(int shareType) { return send(shareType, sdk::wechat::Scene::Timeline); }

bool KVRShareMaster::friendsBtnPressWith(int shareType) { return send(shareType, sdk::wechat::Scene::Session); }

void KVRShareMaster::bottomBtnPress() {
    shareView_->setHidden(true);
    report(false);
}

void KVRShareMaster::report(bool succeeded) {
    if (auto delegate = shareDelegate()) delegate->shareResult(succeeded);
}

// Shows the alert itself when either check fails, but leaves reporting the failure to the caller.
bool KVRShareMaster::determineWhetherToInstall() {
    if (sdk::wechat::Api::isWXAppInstalled() && sdk::wechat::Api::isWXAppSupportApi()) return true;
    ui::AlertView::create("提示", "该手机还没有安装微信，请确认", {}, std::string("确定"))->show();
    return false;
}

std::optional<sdk::wechat::MediaMessage> KVRShareMaster::webpageMessage(int shareType,
                                                                       sdk::wechat::Scene scene) const {
    auto thumbnail = thumbnailData(image_);
    if (!thumbnail) return std::nullopt;
    sdk::wechat::MediaMessage message;
    const bool moments = scene == sdk::wechat::Scene::Timeline;
    // For Moments the campaign text becomes the title and the description stays empty; a friend
    // gets the fixed title with the text as description.
    const auto campaign = [&](const char* text) {
        message.title = moments ? text : "Kelvora";
        message.description = moments ? "" : text;
    };
    switch (shareType) {
    case kShareTypeCustom:
        message.title = moments ? description_ : tittle_;
        message.description = moments ? "" : description_;
        break;
    case 1: campaign("万万没想到，戴副眼镜都能被自己美哭～～"); break;
    case 4: campaign("中国好“眼镜”，你会为哪个我转身？"); break;
    // Any other type leaves title and description empty; the thumbnail and address are still
    // filled in below.
    default: break;
    }
    message.thumbData = std::move(*thumbnail);
    message.mediaObject = sdk::wechat::WebpageObject{url_};
    message.mediaTagName = kMediaTagName;
    return message;
}

std::optional<std::string> KVRShareMaster::thumbnailData(const std::shared_ptr<ui::Image>& image) {
    return thumbnailData(image, kThumbHeight);
}

// An empty string and nullopt mean different things: the first says there was no usable picture,
// the second that the picture could not be made to fit. Callers treat only nullopt as a failed
// thumbnail.
std::optional<std::string> KVRShareMaster::thumbnailData(const std::shared_ptr<ui::Image>& image, double thumbHeight) {
    if (!image) return std::string();
    const ui::Size size = image->size();
    // Written as !(x > 0) so that NaN is caught too, and a zero height never reaches the division
    // below.
    if (!(size.width > 0) || !(size.height > 0) || !std::isfinite(size.width) || !std::isfinite(size.height)) {
        return std::string();
    }
    // The width limit grows with the height asked for: 300 for a height of 100, 1200 for 400. A
    // picture of 800 by 100 at height 100 would be 800 wide, so it becomes 300 by 37.5 and is
    // drawn at 300 by 38.
    const double maxWidth = thumbHeight * kMaxThumbWidth / kThumbHeight;
    double height = thumbHeight;
    double width = size.width * thumbHeight / size.height;
    if (width > maxWidth) {
        height = height * maxWidth / width;
        width = maxWidth;
    }
    // Smaller and plainer until it fits; a picture that never does gets no thumbnail.
    for (int shrink = 0; shrink < 4; ++shrink) {
        // Sides are held at 1 or more, as halving a very flat or narrow picture could otherwise
        // round down to 0.
        auto scaled = image->scaledToSize({std::max(1.0, std::round(width)), std::max(1.0, std::round(height))}, 1.0);
        if (!scaled) return std::nullopt;
        // Quality drops before size does: four qualities at each of four sizes, so at most 16
        // attempts.
        for (const double quality : {0.9, 0.7, 0.5, 0.3}) {
            auto data = scaled->jpegData(quality);
            if (data && data->size() <= kMaxThumbBytes) return *data;
        }
        width /= 2;
        height /= 2;
    }
    return std::nullopt;
}

bool KVRShareMaster::send(int shareType, sdk::wechat::Scene scene) {
    // Hidden before any check, so the sheet is gone whatever the outcome.
    shareView_->setHidden(true);
    if (!determineWhetherToInstall()) {
        report(false);
        return false;
    }
    auto message = webpageMessage(shareType, scene);
    // A picture that makes no thumbnail is no share.
    if (!message) {
        report(false);
        return false;
    }
    sdk::wechat::SendMessageToWXReq request;
    request.scene = scene;
    request.message = std::move(*message);
    return sendRequest(std::move(request));
}

bool KVRShareMaster::sendRequest(sdk::wechat::SendMessageToWXReq request) {
    request.bText = false;
    // What WeChat refuses (long texts, no address, too large a picture) is no share.
    const bool sent = sdk::wechat::Api::sendReq(request);
    report(sent);
    return sent;
}

bool KVRShareMaster::shareTryLiveWithTittle(const std::string& tittle, const std::string& description,
                                            std::shared_ptr<ui::Image> image, const std::string& url, int shareType) {
    shareDetialWithTittle(tittle, description, std::move(image), url);
    if (!determineWhetherToInstall()) {
        report(false);
        return false;
    }
    // The picture itself goes out as PNG with no size limit applied here; only the thumbnail is
    // cut down. Without a picture the share fails.
    auto picture = image_ ? image_->pngData() : std::nullopt;
    auto thumbnail = thumbnailData(image_, kTryLiveThumbHeight);
    if (!picture || !thumbnail) {
        report(false);
        return false;
    }
    sdk::wechat::SendMessageToWXReq request;
    // Here and in shareCategoryWithTittle the type selects the target, whereas circleBtnPressWith
    // and friendsBtnPressWith fix the target and use the type to pick the texts.
    request.scene = shareType == 0 ? sdk::wechat::Scene::Timeline : sdk::wechat::Scene::Session;
    request.message.thumbData = std::move(*thumbnail);
    request.message.mediaObject = sdk::wechat::ImageObject{std::move(*picture)};
    return sendRequest(std::move(request));
}

bool KVRShareMaster::shareCategoryWithTittle(const std::string& tittle, const std::string& description,
                                             std::shared_ptr<ui::Image> image, const std::string& url,
                                             int shareType) {
    shareDetialWithTittle(tittle, description, std::move(image), url);
    shareView_->setHidden(true);
    if (!determineWhetherToInstall()) {
        report(false);
        return false;
    }
    auto thumbnail = thumbnailData(image_);
    if (!thumbnail) {
        report(false);
        return false;
    }
    sdk::wechat::SendMessageToWXReq request;
    request.scene = shareType == 0 ? sdk::wechat::Scene::Timeline : sdk::wechat::Scene::Session;
    // The stored texts go out as they are for both targets, so unlike in webpageMessage a Moments
    // post keeps its description too.
    request.message.title = tittle_;
    request.message.description = description_;
    request.message.thumbData = std::move(*thumbnail);
    request.message.mediaObject = sdk::wechat::WebpageObject{url_};
    request.message.mediaTagName = kMediaTagName;
    return sendRequest(std::move(request));
}

std::filesystem::path KVRShareMaster::filePathOfImage(const std::shared_ptr<ui::Image>& image, const std::string&,
                                                      const std::string& type) {
    const std::filesystem::path path = base::sandbox::documents() / kGuidanceFileName;
    // Encoded as the type says, and not written.
    if (image) {
        if (type == "JPG") {
            (void)image->jpegData(1.0);
        } else if (type == "PNG") {
            (void)image->pngData();
        }
    }
    // With an error_code the check returns false instead of throwing, so a missing file just logs
    // a width of 0 and the path is still returned.
    std::error_code error;
    auto found = std::filesystem::is_regular_file(path, error) ? ui::Image::fromFile(path) : nullptr;
    ApiLog::write(base::LogLine("guidance picture width:").count(found ? found->size().width : 0.0));
    return path;
}

std::optional<std::string> KVRShareMaster::typeForImageData(const std::string& data) {
    if (data.empty()) return std::nullopt;
    // Without the cast, a signed char would turn the byte 0xFF into -1 and miss its case.
    switch (static_cast<unsigned char>(data[0])) {
    case 0xFF: return "image/jpeg";
    case 0x89: return "image/png";
    case 0x47: return "image/gif";
    case 0x49:
    case 0x4D: return "image/tiff";
    default: return std::nullopt;
    }
}
