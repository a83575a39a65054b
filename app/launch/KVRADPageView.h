#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace base {
class Timer;
}
namespace ui {
class Button;
class Image;
class ImageView;
} // namespace ui

// The launch advertisement: the picture fetched at the previous start over the whole screen, a skip button and
// a countdown "3 … 2 … 1" after which it leaves by itself.
class KVRADPageView : public ui::View {
public:
    // The picture of the last fetched advertisement, a keyed archive in the documents folder.
    static constexpr const char* kCacheFileName = "KVRADPage.plist";
    static constexpr const char* kSkipTitle = "跳过 ＞";
    static constexpr const char* kSecondSignTitle = "   秒";
    static constexpr std::int64_t kSeconds = 3;

    std::string typeName() const override { return "KVRADPageView"; }

    // A new overlay, built and counting down (a previous one is left to its own timer).
    static std::shared_ptr<KVRADPageView> shareADPageView();

    // The cached advertisement picture; nothing when the file is missing, empty or unreadable, or larger than a
    // picture's bound (then set aside unread).
    static std::shared_ptr<ui::Image> cachedPicture();

    // One tick of the countdown: one second less, and removal at 0.
    void showTimes(base::Timer& timer);
    // Stops the timer when it still runs and removes the overlay.
    void removeLunchAndLoadTimeView(base::Timer& timer);
    // Removes the overlay at once; the countdown goes on until it ends.
    void jumpBtnClick();

    // The countdown title for a number of seconds: the number and four blanks.
    static std::string countdownTitle(std::int64_t seconds);

    std::shared_ptr<ui::ImageView> pictureView;
    std::shared_ptr<ui::Button> jumpBtn;
    std::shared_ptr<ui::Button> coverTimeBtn;
    std::shared_ptr<ui::Button> timeBtn;
    std::int64_t times = 0;
    // The countdown timer while it is scheduled; the run loop owns it.
    std::shared_ptr<base::Timer> timer() const { return timer_.lock(); }

private:
    void build();

    std::weak_ptr<base::Timer> timer_;
};
