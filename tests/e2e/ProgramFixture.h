#pragma once

// What an end-to-end test of the kelvora program has beside the demo shop (`ShopFixture`): a fresh home of its own
// for the program, and on demand the demo shop's chat server with its agents, the program pointed at it through the
// environment. Both go when the test ends. The agents keep the chat library's event log in a home of the test's own,
// never in the user's.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/testing/TemporaryHome.h"
#include "tests/tools/DemoShopFixture.h"
#include "tools/shop-server/DemoChat.h"

namespace demoshop {

template <class ShopFixture>
class ProgramFixture : public ShopFixture {
protected:
    void SetUp() override {
        ShopFixture::SetUp();
        // A parameterised test's name holds "/".
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        home = std::filesystem::temp_directory_path() / ("kelvora-e2e-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home);
    }
    void TearDown() override {
        // The shop stops first: its routes may still be answering a late request and reach the chat.
        ShopFixture::TearDown();
        if (chat) {
            ::unsetenv("KELVORA_IM_HOST");
            ::unsetenv("KELVORA_IM_PORT");
            ::unsetenv("KELVORA_IM_DOMAIN");
            chat.reset();
        }
        chatHome.reset();
        std::filesystem::remove_all(home);
    }

    // Starts the demo shop's chat server with its service agents and points the program at it.
    void startChat() {
        chatHome = std::make_unique<testing::TemporaryHome>();
        chat = std::make_unique<DemoChat>(kDemoFolder);
        std::string error;
        ASSERT_TRUE(chat->start(this->server->rootUrl() + "/images/chat_card.png", error)) << error;
        const auto where = chat->settings();
        ::setenv("KELVORA_IM_HOST", where.host.c_str(), 1);
        ::setenv("KELVORA_IM_PORT", std::to_string(where.port).c_str(), 1);
        ::setenv("KELVORA_IM_DOMAIN", where.domain.c_str(), 1);
    }

    std::filesystem::path home;
    // The sandbox home of this process while the agents run; it goes after them.
    std::unique_ptr<testing::TemporaryHome> chatHome;
    std::unique_ptr<DemoChat> chat;
};

} // namespace demoshop
