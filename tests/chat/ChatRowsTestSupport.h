#pragma once

// A fixture for the chat's rows: its own sandbox, a manual clock at a fixed instant in the Shanghai time zone, the
// Chinese locale, a fresh application and an IM client on a scripted loopback transport.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/chat/MessageModel.h"
#include "app/chat/MessageModelManager.h"
#include "app/chat/UIResponderRouter.h"
#include "platform/base/Clock.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Locale.h"
#include "platform/base/RunLoop.h"
#include "platform/base/TimeZone.h"
#include "platform/sdk/im/Client.h"
#include "platform/sdk/im/ScriptedTransport.h"
#include "platform/testing/TemporaryHome.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace chattest {

// 2025-12-12 08:40:00 in Shanghai (UTC+8).
inline constexpr double kNow = 1'765'500'000.0;
inline constexpr const char* kMe = "im_me";
inline constexpr const char* kMerchant = "im_shop";

class ChatRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        base::RunLoop::main().resetForTesting();
        clock = std::make_shared<base::ManualClock>(kNow);
        base::Clock::setCurrent(clock);
        ASSERT_TRUE(base::TimeZone::setDefault("Asia/Shanghai"));
        ASSERT_TRUE(base::Locale::setCurrent("zh_CN"));
        ui::Application::shared().resetForTesting();
        ui::Screen::main().resetForTesting();
        auto& client = sdk::im::Client::shared();
        client.resetForTesting();
        client.registerSDKWithAppKey("kelvora#test", "apns_pro");
        transport = std::make_shared<sdk::im::ScriptedTransport>();
        client.setTransport(transport);
    }

    void TearDown() override {
        base::dispatch::waitForBackgroundIdle();
        sdk::im::Client::shared().resetForTesting();
        ui::Application::shared().resetForTesting();
        base::RunLoop::main().resetForTesting();
        base::Locale::resetCurrent();
        base::TimeZone::resetDefault();
        base::Clock::setCurrent(nullptr);
    }

    // Signs the IM client in as `account` and waits for the answer.
    void signIn(const std::string& account = kMe) {
        bool done = false;
        sdk::im::Client::shared().login(account, "pw", [&done](auto&&, auto&&) { done = true; });
        ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return done; }, 10.0));
    }

    // Runs the main loop until `count` messages went to the transport and the client heard back about each.
    bool waitForSent(std::size_t count, const std::vector<sdk::im::MessagePtr>& live = {}) {
        return base::RunLoop::main().runUntil([&] {
            if (transport->sentMessages().size() < count) return false;
            for (const auto& message : live) {
                if (message->deliveryState == sdk::im::DeliveryState::Delivering) return false;
            }
            return true;
        });
    }

    // A one-to-one message from `from` to `to` with one body.
    static sdk::im::MessagePtr message(const std::string& from, const std::string& to, sdk::im::MessageBody body,
                                       std::optional<base::Json> ext = std::nullopt) {
        auto made = std::make_shared<sdk::im::Message>();
        made->messageId = "m-" + from + "-" + std::to_string(++counter());
        made->from = from;
        made->to = to;
        made->conversationChatter = from == kMe ? to : from;
        made->isOutgoing = from == kMe;
        made->deliveryState = sdk::im::DeliveryState::Delivered;
        made->bodies.push_back(std::move(body));
        if (ext) made->setExt(std::move(*ext));
        return made;
    }
    static sdk::im::MessagePtr text(const std::string& from, const std::string& content,
                                    std::optional<base::Json> ext = std::nullopt) {
        return message(from, from == kMe ? kMerchant : kMe, sdk::im::TextBody{content}, std::move(ext));
    }
    static std::shared_ptr<MessageModel> model(const sdk::im::MessagePtr& message) {
        return MessageModelManager::modelWithMessage(message);
    }

    static int& counter() {
        static int value = 0;
        return value;
    }

    testing::TemporaryHome home;
    std::shared_ptr<base::ManualClock> clock;
    std::shared_ptr<sdk::im::ScriptedTransport> transport;
};

// The root of a chain that records the routed events reaching it, as the chat screen would catch them.
class EventCatcher : public ui::View {
public:
    struct Caught {
        std::string name;
        RouterUserInfo userInfo;
    };

    bool handleRoutedEvent(const std::string& name, const std::any& info) override {
        const RouterUserInfo* userInfo = routerUserInfo(info);
        caught.push_back({name, userInfo ? *userInfo : RouterUserInfo{}});
        return true;
    }

    std::vector<Caught> caught;
};

} // namespace chattest
