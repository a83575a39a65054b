#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sdk/EventLog.h"
#include "platform/sdk/im/Error.h"
#include "platform/sdk/im/Message.h"
#include "platform/sdk/im/MessageBody.h"

// How the client library records its calls in the sdk::EventLog: by ids, kinds and outcomes. Message texts,
// passwords and tokens never go in.
namespace sdk::im::recording {

inline void record(EventLog::Name operation, base::Json arguments = base::Json::object()) {
    EventLog::shared().record("im", operation, std::move(arguments));
}

// Lines of a batch of work, recorded together when it ends (one write of the log file for all of them).
class Lines {
public:
    Lines() = default;
    Lines(const Lines&) = delete;
    Lines& operator=(const Lines&) = delete;
    ~Lines() { write(); }

    void add(EventLog::Name operation, base::Json arguments = base::Json::object()) {
        calls_.emplace_back(operation, std::move(arguments));
    }
    void write() {
        if (calls_.empty()) return;
        EventLog::shared().record("im", std::move(calls_));
        calls_.clear();
    }

private:
    std::vector<std::pair<EventLog::Name, base::Json>> calls_;
};

inline base::Json errorJson(const std::optional<Error>& error) {
    if (!error) return nullptr;
    return {{"code", static_cast<int>(error->code)}, {"description", error->description}};
}

inline const char* bodyKindName(const MessageBody& body) {
    static const char* const names[] = {"text", "image", "voice", "video", "location", "file", "command"};
    return names[body.index()];
}

// A message as the log may show it: who, when and what kinds of bodies, never their contents.
inline base::Json messageSummary(const Message& message) {
    base::Json kinds = base::Json::array();
    for (const auto& body : message.bodies) kinds.push_back(bodyKindName(body));
    return {{"messageId", message.messageId},
            {"from", message.from},
            {"to", message.to},
            {"chatType", static_cast<int>(message.chatType)},
            {"timestamp", message.timestamp},
            {"bodies", std::move(kinds)},
            {"hasExt", !message.ext().empty()}};
}

} // namespace sdk::im::recording
