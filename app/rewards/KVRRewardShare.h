#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/account/KVRShareMaster.h"

namespace ui {
class Image;
class ViewController;
} // namespace ui

// The share sheet as the reward screens use it: a new visible sheet on the screen in place of the screen's
// previous one, told to `delegate`, whose two targets run `send` (true for WeChat moments, false for a friend); and
// the send itself with the screen's texts under the custom share type.
struct KVRRewardShare {
    static constexpr int kShareType = KVRShareMaster::kShareTypeCustom;

    static std::shared_ptr<KVRShareMaster> openSheet(const std::shared_ptr<ui::ViewController>& screen,
                                                     const std::shared_ptr<KVRShareMaster>& previous,
                                                     std::weak_ptr<KVRShareMasterDelegate> delegate,
                                                     std::function<void(bool moments)> send);
    static void send(KVRShareMaster& master, const std::string& title, const std::string& description,
                     std::shared_ptr<ui::Image> image, const std::string& url, bool moments);
};
