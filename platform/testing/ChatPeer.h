#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/AtomicFile.h"
#include "platform/base/Json.h"
#include "platform/base/RunLoop.h"
#include "platform/sdk/im/XmppTransport.h"

namespace testing {

// The other side of a chat in tests: an account on a connection of its own to the test's chat server, recording
// what reaches it. Its answers arrive on the connection's thread; the waits run the main loop meanwhile, so the
// app's client, whose work hops to that loop, keeps going while the test waits for the other side.
class ChatPeer {
public:
    ChatPeer(const sdk::im::XmppSettings& settings, std::string account, double waitSeconds)
        : account_(std::move(account)), waitSeconds_(waitSeconds) {
        transport_ = std::make_unique<sdk::im::XmppTransport>(settings);
        sdk::im::Transport::Events events;
        // Taken at once: what reaches the peer counts as handled when it is recorded.
        events.received = [this](std::vector<sdk::im::Received> items) {
            const std::uint64_t last = items.empty() ? 0 : items.back().receipt;
            note([&] {
                for (auto& item : items) {
                    if (item.kind == sdk::im::Received::Kind::Message ||
                        item.kind == sdk::im::Received::Kind::KeptMessage) {
                        messages_.push_back(std::move(item.message));
                    } else if (item.kind == sdk::im::Received::Kind::ReadAck) {
                        displayed_.push_back(std::move(item.messageId));
                    }
                }
            });
            transport_->handled(last);
        };
        events.connectionChanged = [this](bool connected) { note([&] { connected_ = connected; }); };
        transport_->setEvents(std::move(events));
    }

    const std::string& account() const { return account_; }

    bool login(const std::string& password = "pw") {
        std::optional<sdk::im::Error> error;
        bool done = false;
        transport_->login(account_, password, [&](std::optional<std::string>, std::optional<sdk::im::Error> e) {
            note([&] {
                error = e;
                done = true;
                connected_ = !e;
            });
        });
        return waitUntil([&] { return done; }) && !error;
    }

    // Nothing once the server has the message, else why not.
    std::optional<sdk::im::Error> send(sdk::im::Message message) {
        std::optional<sdk::im::Error> error;
        bool done = false;
        transport_->sendMessage(message, [&](std::optional<sdk::im::Error> e) {
            note([&] {
                error = e;
                done = true;
            });
        });
        if (!waitUntil([&] { return done; })) {
            return sdk::im::Error{sdk::im::ErrorCode::ServerTimeout, "no answer"};
        }
        return error;
    }

    // A text to `to` with an id of the peer's own; true once the server has it.
    bool sendText(const std::string& to, const std::string& text, base::Json ext = nullptr) {
        sdk::im::Message message;
        message.messageId = account_ + "-" + std::to_string(++sent_);
        message.to = to;
        message.bodies.push_back(sdk::im::TextBody{text});
        if (!ext.is_null()) message.setExt(std::move(ext));
        return !send(std::move(message));
    }

    // Tells `to` that the peer has read its message.
    void sendDisplayed(const std::string& messageId, const std::string& to) {
        bool done = false;
        transport_->sendReadAck(messageId, to, [&](std::optional<sdk::im::Error>) { note([&] { done = true; }); });
        waitUntil([&] { return done; });
    }

    // The address the upload service gives the file; empty when the upload failed.
    std::string upload(const std::string& path, const std::string& contentType) {
        std::string url;
        bool done = false;
        transport_->uploadFile(path, contentType, [&](std::optional<std::string> address, std::optional<sdk::im::Error>) {
            note([&] {
                url = address.value_or("");
                done = true;
            });
        });
        waitUntil([&] { return done; });
        std::lock_guard lock(mutex_);
        return url;
    }

    std::optional<std::string> fetch(const std::string& url) {
        const auto file = std::filesystem::temp_directory_path() / ("kelvora-peer-" + std::to_string(::getpid()));
        bool done = false;
        std::optional<sdk::im::Error> error;
        transport_->downloadFile(url, file.string(), sdk::im::HttpFileTransfer::kMaxDownloadBytes, {},
                                 [&](std::optional<sdk::im::Error> e) {
                                     note([&] {
                                         error = e;
                                         done = true;
                                     });
                                 });
        if (!waitUntil([&] { return done; }) || error) return std::nullopt;
        auto bytes = base::AtomicFile::read(file);
        std::filesystem::remove(file);
        return bytes;
    }

    std::vector<sdk::im::Message> waitForMessages(std::size_t count) {
        waitUntil([&] { return messages_.size() >= count; });
        std::lock_guard lock(mutex_);
        return messages_;
    }
    std::vector<std::string> waitForDisplayed(std::size_t count) {
        waitUntil([&] { return displayed_.size() >= count; });
        std::lock_guard lock(mutex_);
        return displayed_;
    }
    std::vector<std::string> displayed() {
        std::lock_guard lock(mutex_);
        return displayed_;
    }
    bool waitForConnection() {
        return waitUntil([&] { return connected_; });
    }

private:
    template <class Change>
    void note(Change change) {
        {
            std::lock_guard lock(mutex_);
            change();
        }
        base::RunLoop::main().wake();
    }
    template <class Done>
    bool waitUntil(Done done) {
        return base::RunLoop::main().runUntil(
            [&] {
                std::lock_guard lock(mutex_);
                return done();
            },
            waitSeconds_);
    }

    std::string account_;
    double waitSeconds_;
    std::mutex mutex_;
    std::vector<sdk::im::Message> messages_;
    std::vector<std::string> displayed_;
    bool connected_ = false;
    int sent_ = 0;
    std::unique_ptr<sdk::im::XmppTransport> transport_;
};

} // namespace testing
