#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/account/KVRShareMaster.h"

namespace ui {
class ViewController;
}

// Sharing a purchase to WeChat for a reward of mobile data, as the review centre and the waiting-for-receipt list
// offer it: the share sheet over the screen, then the shop's fixed title and description with the order picture and
// the page's address, sent as share type 99 to WeChat Moments or to a friend.
struct KVRPurchaseShare {
    static constexpr const char* kTitle = "最低69块9起包邮送近视镜片！还能轻松拿海量手机流量！";
    static constexpr const char* kDescription =
        "你与完美只差一副合适的眼镜，优惠等人，机遇不等人！下载KelvoraAPP，你配眼镜我贴流量！";

    // Puts the sheet on the screen; the delegate hears whether the share reached WeChat, `chosen` which target the
    // shopper tapped (true for Moments). Nothing when the sheet cannot be made.
    static std::shared_ptr<KVRShareMaster> showSheet(const std::shared_ptr<ui::ViewController>& screen,
                                                     std::weak_ptr<KVRShareMasterDelegate> delegate,
                                                     std::function<void(bool timeline)> chosen);
    // Sends the purchase with the page's address to Moments, or to a friend.
    static void send(KVRShareMaster& master, bool moments, const std::string& url);
};
