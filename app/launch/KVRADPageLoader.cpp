#include "app/launch/KVRADPageLoader.h"

#include <cstdint>
#include <mutex>

#include <nlohmann/json.hpp>

#include "app/api/APIClient.h"
#include "app/api/records/KVRAdPage.h"
#include "app/launch/KVRADPageView.h"
#include "app/kit/TTCacheUtil.h"
#include "platform/base/Dispatch.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"

namespace {

// Keeps the downloaded picture's file for the next start, or "no picture" when there is none. The file is kept
// as it was downloaded: decoding a full-screen picture and encoding it again would cost the start-up that fetches
// it a picture's worth of memory and processor time, for a picture only the next start shows. The write (flushed
// to disk) runs off the main loop; `finished` runs on the main loop once it is done. Of two stores in flight the
// later one wins.
void storePicture(std::optional<std::string> file, std::function<void()> finished) {
    static std::mutex writing;
    static std::uint64_t requested = 0; // both guarded by `writing`
    static std::uint64_t written = 0;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(writing);
        generation = ++requested;
    }
    base::dispatch::background([file = std::move(file), finished, generation] {
        {
            std::lock_guard lock(writing);
            if (generation > written) {
                written = generation;
                if (file) {
                    TTCacheUtil::writeJson(base::Json::binary(std::vector<std::uint8_t>(file->begin(), file->end())),
                                           KVRADPageView::kCacheFileName, TTCacheUtil::Holds::Picture);
                } else {
                    TTCacheUtil::writeObject(static_cast<const base::Codable*>(nullptr), KVRADPageView::kCacheFileName);
                }
            }
        }
        if (finished) base::dispatch::onMain(finished);
    });
}

} // namespace

void KVRADPageLoader::pictureForReply(const base::Json& reply, const std::shared_ptr<ui::Window>& window,
                                      std::function<void()> finished) {
    static const base::Json kNoData;
    const base::Json* data = reply.is_object() ? base::objectForKeyNotNull(reply, "data") : nullptr;
    auto adPage = KVRAdPage::adPageWithDict(data ? *data : kNoData);
    const std::string url = adPage->imageUrl && adPage->imageUrl->is_string() ? adPage->imageUrl->get<std::string>() : "";

    auto pictureView = ui::ImageView::create(ui::Rect{0, 0, 0, 0});
    if (window) window->addSubview(pictureView);
    if (url.empty()) {
        pictureView->removeFromSuperview();
        storePicture(std::nullopt, finished);
        return;
    }
    // The completion keeps the view alive while the loader works, whether or not it sits on a window.
    net::ImageLoader::shared().loadFile(url, [pictureView, finished](std::optional<std::string> file,
                                                                      std::optional<net::HttpError>) {
        pictureView->removeFromSuperview();
        storePicture(std::move(file), finished);
    });
}

void KVRADPageLoader::loadADPage(const std::shared_ptr<ui::Window>& window, std::function<void()> finished) {
    std::weak_ptr<ui::Window> weakWindow = window;
    APIClient::sharedClient().request(
        kPath, base::Json::object(),
        [weakWindow, finished](const net::HttpTask*, const base::Json& reply) {
            pictureForReply(reply, weakWindow.lock(), finished);
        },
        [finished](const net::HttpTask*, const net::HttpError&) {
            if (finished) finished();
        });
}
