#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/account/ShareView.h"
#include "platform/sdk/wechat/Api.h"
#include "platform/sdk/wechat/Request.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

// Told whether a share was handed to WeChat (true) or cancelled or impossible (false).
class KVRShareMasterDelegate {
public:
    virtual ~KVRShareMasterDelegate() = default;
    virtual void shareResult(bool succeeded) = 0;
};

// Shares a web page to WeChat Moments or a WeChat friend through the sheet it puts over a screen. The screen adds
// its own actions to the sheet's two targets, stores what to share and asks the master to send it.
class KVRShareMaster : public std::enable_shared_from_this<KVRShareMaster> {
public:
    // The share type of product pages, checkout and order lists: the caller's texts.
    static constexpr int kShareTypeCustom = 99;

    static std::shared_ptr<KVRShareMaster> shareDetialWithCurrentVC(const std::shared_ptr<ui::ViewController>& vc) {
        auto master = std::make_shared<KVRShareMaster>();
        master->shareView_ = ShareView::create();
        std::weak_ptr<KVRShareMaster> weak = master;
        master->shareView_->bottomBtn()->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
            if (auto self = weak.lock()) self->bottomBtnPress();
        });
        if (vc) {
            auto view = vc->view();
            auto frame = master->shareView_->frame();
            master->shareView_->setFrame({0, view->frame().maxY() - frame.height(), frame.width(), frame.height()});
            view->addSubview(master->shareView_);
        }
        newest() = master;
        return master;
    }

    void shareDetialWithTittle(const std::string& tittle, const std::string& description,
                               std::shared_ptr<ui::Image> image, const std::string& url) {
        tittle_ = tittle;
        description_ = description;
        image_ = std::move(image);
        url_ = url;
    }
    bool circleBtnPressWith(int shareType) { return send(shareType, sdk::wechat::Scene::Timeline); }
    bool friendsBtnPressWith(int shareType) { return send(shareType, sdk::wechat::Scene::Session); }
    void bottomBtnPress() {
        shareView_->setHidden(true);
        report(false);
    }

    const std::shared_ptr<ShareView>& shareView() const { return shareView_; }
    void setShareDelegate(std::weak_ptr<KVRShareMasterDelegate> delegate) { shareDelegate_ = std::move(delegate); }
    const std::string& tittle() const { return tittle_; }
    const std::string& description() const { return description_; }
    const std::string& url() const { return url_; }

private:
    static std::shared_ptr<KVRShareMaster>& newest() {
        static std::shared_ptr<KVRShareMaster> master;
        return master;
    }
    void report(bool result) {
        if (auto delegate = shareDelegate_.lock()) delegate->shareResult(result);
    }
    bool send(int type, sdk::wechat::Scene scene) {
        shareView_->setHidden(true);
        if (!sdk::wechat::Api::isWXAppInstalled() || !sdk::wechat::Api::isWXAppSupportApi()) {
            report(false);
            return false;
        }
        sdk::wechat::SendMessageToWXReq request;
        request.scene = scene;
        if (type == kShareTypeCustom) {
            request.message.title = scene == sdk::wechat::Scene::Timeline ? description_ : tittle_;
            request.message.description = scene == sdk::wechat::Scene::Timeline ? std::string() : description_;
        }
        if (image_ && image_->size().height > 0) {
            const auto size = image_->size();
            auto thumb = image_->scaledToSize({size.width * 100 / size.height, 100}, 1.0);
            if (thumb) request.message.thumbData = thumb->pngData().value_or("");
        }
        request.message.mediaObject = sdk::wechat::WebpageObject{url_};
        request.message.mediaTagName = "WECHAT_TAG_JUMP_SHOWRANK";
        const bool sent = sdk::wechat::Api::sendReq(request);
        report(sent);
        return sent;
    }

    std::string tittle_;
    std::string description_;
    std::shared_ptr<ui::Image> image_;
    std::string url_;
    std::shared_ptr<ShareView> shareView_;
    std::weak_ptr<KVRShareMasterDelegate> shareDelegate_;
};
