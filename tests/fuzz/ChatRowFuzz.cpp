// Arbitrary chat messages through the chat's rows as the chat screen shows them: the row model, its reuse
// identifier and height, a cell with its bubble laid out in a window, and taps across the bubble. Whatever a message
// holds (a card of any shape, any text, any size, any paths), a row is made and nothing crashes.

#include <cstddef>
#include <cstdint>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/chat/EMChatBaseBubbleView.h"
#include "app/chat/EMChatViewCell.h"
#include "app/chat/MessageModel.h"
#include "app/chat/MessageModelManager.h"
#include "platform/base/Clock.h"
#include "platform/base/Dispatch.h"
#include "platform/base/RunLoop.h"
#include "platform/sdk/im/Client.h"
#include "platform/sdk/im/ScriptedTransport.h"
#include "platform/testing/TemporaryHome.h"
#include "platform/ui/Window.h"
#include "tests/fuzz/FuzzApp.h"

namespace {

// Signed in as the account the seeds write to, so that rows of both sides occur.
struct ChatRowsFixture {
    ChatRowsFixture() {
        fuzzing::keepRequestsLocal();
        fuzzing::quietLogs();
        base::Clock::setCurrent(clock);
        auto& client = sdk::im::Client::shared();
        client.registerSDKWithAppKey("kelvora#fuzz", "apns_pro");
        client.setTransport(std::make_shared<sdk::im::ScriptedTransport>());
        bool done = false;
        client.login("kvr_user_1", "pw", [&done](auto&&, auto&&) { done = true; });
        base::RunLoop::main().runUntil([&done] { return done; }, 10.0);
        window->makeKeyAndVisible();
    }

    testing::TemporaryHome& home = fuzzing::runHome();
    std::shared_ptr<base::ManualClock> clock = std::make_shared<base::ManualClock>();
    std::shared_ptr<ui::Window> window = ui::Window::create({0, 0, 375, 667});
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ChatRowsFixture* fixture = new ChatRowsFixture();
    const base::Json value = base::Json::parse(data, data + size, nullptr, false);
    if (value.is_discarded()) return 0;
    const auto parsed = sdk::im::Message::fromJson(value);
    if (!parsed) return 0;

    const auto model = MessageModelManager::modelWithMessage(std::make_shared<sdk::im::Message>(*parsed));
    // Its pictures are read as its row reads them, from whatever file the message names.
    MessageModelManager::restorePictures(model);
    base::dispatch::waitForBackgroundIdle();
    base::RunLoop::main().runUntilIdle();
    const std::string identifier = EMChatViewCell::cellIdentifierForMessageModel(*model);
    const double height = EMChatViewCell::tableView(nullptr, {}, *model);
    auto cell = EMChatViewCell::create(model, identifier);
    cell->setMessageModel(model);
    cell->setFrame({0, 0, 375, height});
    fixture->window->addSubview(cell);
    cell->layoutIfNeeded();
    if (const auto& bubble = cell->bubbleView()) {
        const ui::Rect frame = bubble->convertRectTo(bubble->bounds(), nullptr);
        for (const double fraction : {0.1, 0.5, 0.9}) {
            fixture->window->sendTouch({{frame.x() + frame.width() * fraction, frame.y() + frame.height() * fraction}});
        }
    }
    cell->removeFromSuperview();
    fixture->clock->advance(1);
    base::RunLoop::main().runUntilIdle();
    return 0;
}
