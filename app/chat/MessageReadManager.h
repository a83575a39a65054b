#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/PhotoBrowser.h"

class MessageModel;

namespace ui {
class Image;
class NavigationController;
class ViewController;
} // namespace ui

// The chat's viewer of media messages, one for the process: shows chat pictures full-screen in the photo browser,
// and keeps the voice bookkeeping — which voice message is marked as playing, and that a voice message has been
// played, on its row model and in the stored message (its "ext" entry "isPlayed"). Main-thread use, but for
// defaultManager.
class MessageReadManager : public ui::PhotoBrowserDelegate, public std::enable_shared_from_this<MessageReadManager> {
public:
    // A picture to show: the picture itself, or the URL to load it from.
    using BrowserItem = std::variant<std::shared_ptr<ui::Image>, std::string>;
    // (the model that was current before, the model current now); either may be none.
    using AudioUpdate = std::function<void(const std::shared_ptr<MessageModel>& previousModel,
                                           const std::shared_ptr<MessageModel>& currentModel)>;

    static constexpr const char* kIsPlayedKey = "isPlayed";

    static MessageReadManager& defaultManager();

    // Replaces the browser's pictures with these (missing pictures and empty URLs skipped) and presents the browser
    // from `viewController`; an empty list shows the pictures of the previous showing again.
    void showBrowserWithImages(const std::vector<BrowserItem>& images, ui::ViewController& viewController);

    // Starts or stops marking a voice message as playing: YES when it is to start playing. Preparing the playing
    // voice again stops it (and the device playback). Anything but a voice changes nothing.
    bool prepareMessageAudioModel(const std::shared_ptr<MessageModel>& model, const AudioUpdate& updateViewCompletion);
    // Clears the playing mark; the model that was playing, or none.
    std::shared_ptr<MessageModel> stopMessageAudioModel();

    const std::shared_ptr<MessageModel>& audioMessageModel() const { return audioMessageModel_; }
    const std::vector<std::shared_ptr<ui::PhotoBrowserPhoto>>& photos() const { return photos_; }
    std::shared_ptr<ui::PhotoBrowser> photoBrowser();
    // The browser's navigation controller; the browser reloads its pictures each time it is asked for.
    std::shared_ptr<ui::NavigationController> photoNavigationController();

    std::size_t numberOfPhotosInPhotoBrowser(ui::PhotoBrowser& browser) override;
    std::shared_ptr<ui::PhotoBrowserPhoto> photoAtIndex(ui::PhotoBrowser& browser, std::size_t index) override;

    // No voice current, no pictures, a fresh browser.
    void resetForTesting();

private:
    std::vector<std::shared_ptr<ui::PhotoBrowserPhoto>> photos_;
    std::shared_ptr<ui::PhotoBrowser> photoBrowser_;
    std::shared_ptr<ui::NavigationController> photoNavigationController_;
    std::shared_ptr<MessageModel> audioMessageModel_;
};
