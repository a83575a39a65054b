#pragma once

// What the chat screen's tests share: a real chat server (prosody on loopback) for the test program, the other side
// of a chat (a service account on a connection of its own), and a fixture that launches the app's window with a
// signed-out chat client talking to that server.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/api/APIClient.h"
#include "app/api/records/KVRUser.h"
#include "app/chat/ChatViewController.h"
#include "app/chat/EMChatViewCell.h"
#include "app/chat/EMCDDeviceManager.h"
#include "app/chat/MessageModel.h"
#include "app/chat/MessageReadManager.h"
#include "app/chat/TTInstantMessage.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/KitStoryboards.h"
#include "platform/base/Locale.h"
#include "platform/base/RunLoop.h"
#include "platform/base/TimeZone.h"
#include "platform/media/AudioDevices.h"
#include "platform/media/AudioSession.h"
#include "platform/media/ProximitySensor.h"
#include "platform/sdk/im/Client.h"
#include "platform/sdk/im/XmppTransport.h"
#include "platform/testing/ChatPeer.h"
#include "platform/testing/ChatServer.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

namespace chatscreen {

// Waiting on the chat server: generous, so a loaded machine under the sanitizers never fails a passing test.
inline constexpr double kNetworkSeconds = 30;
// The chat server returns messages holding this word to their sender, as the service's word filter does.
inline constexpr const char* kRefusedWord = "违禁词";

// The other side of a chat: a service account on a connection of its own, recording what reaches it.
class Peer : public testing::ChatPeer {
public:
    Peer(const sdk::im::XmppSettings& settings, std::string account)
        : ChatPeer(settings, std::move(account), kNetworkSeconds) {}
};

// The app's delegate with a window showing a navigation stack and a member whose chat account is `imId`.
class ChatScreenTestApp : public AppDelegate {
public:
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        auto window = ui::Window::create(ui::Screen::main().bounds());
        home = std::make_shared<ui::ViewController>();
        navigation = ui::NavigationController::create(home);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        setWindow(window);
        return true;
    }
    std::shared_ptr<ui::ViewController> home;
    std::shared_ptr<ui::NavigationController> navigation;
};

// One test: a fresh sandbox, manual clock and window, a customer account and a service account of its own on the
// program's chat server, and the app's chat client on a real connection to it (signed out until a test signs in).
class ChatScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testing::ChatServer::Options options;
        options.refusedWords = {kRefusedWord};
        server_ = new testing::ChatServer(options);
        ASSERT_TRUE(server_->start()) << "the chat server must start: " << server_->error();
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(server_ && server_->isRunning()) << "the chat server is not running";
        static std::atomic<int> counter{0};
        const std::string suffix = std::to_string(::getpid()) + "x" + std::to_string(++counter);
        customer = "c" + suffix;
        service = "s" + suffix;
        ASSERT_TRUE(server_->createAccounts({{customer, "pw"}, {service, "pw"}})) << server_->error();

        media::AudioSession::shared().resetForTesting();
        media::AudioDevices::resetForTesting();
        media::ProximitySensor::shared().resetForTesting();
        media::ProximitySensor::shared().setPresent(true);
        EMCDDeviceManager::sharedInstance().resetForTesting();
        MessageReadManager::defaultManager().resetForTesting();
        ASSERT_TRUE(base::TimeZone::setDefault("Asia/Shanghai"));
        ASSERT_TRUE(base::Locale::setCurrent("zh_CN"));
        APIClient::resetForTesting();
        TTInstantMessage::sharedInstantMessage().resetForTesting();
        auto& client = sdk::im::Client::shared();
        client.resetForTesting();
        ASSERT_FALSE(client.registerSDKWithAppKey("kelvora#test", "apns_pro"));
        transport = std::make_shared<sdk::im::XmppTransport>(server_->settings());
        client.setTransport(transport);

        app = std::make_shared<ChatScreenTestApp>();
        driver.launch([this] { return app; });
        registerKitStoryboards();
        auto user = std::make_shared<KVRUser>();
        user->userID = 100002;
        user->userIMID = customer;
        user->userIMPassword = "pw";
        user->isLogin = true;
        app->setUser(user);

        peer = std::make_unique<Peer>(server_->settings(), service);
        ASSERT_TRUE(peer->login()) << "the service account signs in";
    }

    void TearDown() override {
        peer.reset();
        EMCDDeviceManager::sharedInstance().resetForTesting();
        MessageReadManager::defaultManager().resetForTesting();
        media::AudioDevices::resetForTesting();
        sdk::im::Client::shared().resetForTesting();
        // The connection's thread and its file transfers write into the home (the event log, fetched files): they
        // end here, before the home goes.
        transport.reset();
        TTInstantMessage::sharedInstantMessage().resetForTesting();
        base::Locale::resetCurrent();
        base::TimeZone::resetDefault();
    }

    // Runs the app until `done`, waiting on the chat server and the screen's queue.
    bool waitUntil(const std::function<bool()>& done, double seconds = kNetworkSeconds) {
        return driver.runUntil(
            [&] {
                driver.settle();
                return done();
            },
            seconds);
    }

    // Signs the customer's chat client in, as the app does at start.
    void signIn() {
        bool done = false;
        TTInstantMessage::sharedInstantMessage().easeMobLoginWithUserName(customer, "pw", [&done] { done = true; },
                                                                          [&done](const sdk::im::Error&) {
                                                                              ADD_FAILURE() << "sign-in failed";
                                                                              done = true;
                                                                          });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }

    // Opens the chat with the service account through the opener, as the app's screens do, and waits until its
    // first page is shown.
    std::shared_ptr<ChatViewController> openChat(const std::optional<std::string>& title = std::string("客服")) {
        TTInstantMessage::sharedInstantMessage().chatWithChatter(service, title, app->home);
        std::shared_ptr<ChatViewController> chat;
        EXPECT_TRUE(waitUntil([&] {
            chat = visibleChat();
            return chat != nullptr;
        })) << driver.dumpViewTree();
        driver.advance(ui::ViewController::kTransitionDuration);
        return chat;
    }
    std::shared_ptr<ChatViewController> visibleChat() const {
        return std::dynamic_pointer_cast<ChatViewController>(driver.visibleViewController());
    }

    // The message rows' models, top to bottom.
    static std::vector<std::shared_ptr<MessageModel>> models(const ChatViewController& chat) {
        std::vector<std::shared_ptr<MessageModel>> found;
        for (std::size_t i = 0; i < chat.rows().size(); ++i) {
            if (auto model = chat.rows().modelAt(i)) found.push_back(model);
        }
        return found;
    }
    static std::vector<std::string> texts(const ChatViewController& chat) {
        std::vector<std::string> found;
        for (const auto& model : models(chat)) found.push_back(model->content);
        return found;
    }
    // The visible cell showing `model`'s message.
    std::shared_ptr<EMChatViewCell> cellOf(const ChatViewController& chat, const MessageModel& model) {
        const auto index = chat.rows().indexOfMessage(model.messageId());
        if (!index || !chat.tableView()) return nullptr;
        chat.tableView()->scrollToRow({0, static_cast<int>(*index)}, ui::TableViewScrollPosition::Middle, false);
        driver.settle();
        return std::dynamic_pointer_cast<EMChatViewCell>(chat.tableView()->cellForRow({0, static_cast<int>(*index)}));
    }

    static testing::ChatServer* server_;

    testing::UiDriver driver{[] {
        testing::UiDriver::Options options;
        options.startShopServer = true;
        return options;
    }()};
    std::shared_ptr<ChatScreenTestApp> app;
    std::string customer;
    std::string service;
    std::unique_ptr<Peer> peer;
    // The app's connection to the chat server.
    std::shared_ptr<sdk::im::XmppTransport> transport;
};

inline testing::ChatServer* ChatScreenTest::server_ = nullptr;

} // namespace chatscreen
