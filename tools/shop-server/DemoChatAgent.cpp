/*
 * Signs one shop account in to the chat server and answers what customers send it. The constructor
 * hooks the transport's incoming batches; a customer's message goes through answer, which records
 * it, marks it as read and sends a reply chosen by the role and the kind of its first body. That
 * happens on the connection's thread, while start, say, inbox and waitFor may be called from
 * another, so the inbox is guarded by mutex_ and changed through note, which also wakes the
 * waiters. Where the server's verdict matters, awaitAnswer turns the transport's callback into a
 * bounded wait.
 */
#include "tools/shop-server/DemoChatAgent.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <iostream>
#include <mutex>
#include <random>

#include <nlohmann/json.hpp>

#include "platform/sdk/im/XmppTransport.h"

namespace {

// Drawing a number changes the generator, and both the replies made on the connection's thread and
// the callers of say draw from it, hence the lock.
std::string freshId() {
    static std::mutex mutex;
    static std::mt19937_64 generator{std::random_device{}()};
    std::lock_guard lock(mutex);
    return "agent-" + std::to_string(generator());
}

// Runs a call of the connection and waits up to 30 s for its answer: the error or none, or nothing without an
// answer. The answer may come after the wait has given up, so what it touches is shared.
using Answered = std::function<void(std::optional<sdk::im::Error>)>;
std::optional<std::optional<sdk::im::Error>> awaitAnswer(const std::function<void(Answered)>& call) {
    struct Wait {
        std::mutex mutex;
        std::condition_variable answered;
        // Two layers keep three outcomes apart: the outer one empty means no answer came, only the
        // inner one empty means success, and both filled carry the server's error. Storing an
        // empty error still fills the outer layer, which is what ends the wait.
        std::optional<std::optional<sdk::im::Error>> answer;
    };
    auto wait = std::make_shared<Wait>();
    call([wait](std::optional<sdk::im::Error> error) {
        std::lock_guard lock(wait->mutex);
        wait->answer = std::move(error);
        wait->answered.notify_all();
    });
    std::unique_lock lock(wait->mutex);
    wait->answered.wait_for(lock, std::chrono::seconds(30), [&] { return wait->answer.has_value(); });
    return wait->answer;
}

sdk::im::Message textTo(const std::string& to, const std::string& text) {
    sdk::im::Message message;
    message.messageId = freshId();
    message.to = to;
    message.bodies.push_back(sdk::im::TextBody{text});
    return message;
}

} // namespace

// The handler keeps `this`, which stays valid because an agent can be neither copied nor moved. It
// is set before start can log in, so messages the server kept for this account find it in place.
DemoChatAgent::DemoChatAgent(sdk::im::XmppSettings settings, std::string account, std::string password,
                             std::string pictureUrl, std::set<std::string> agentAccounts, Role role)
    : account_(std::move(account)), password_(std::move(password)), pictureUrl_(std::move(pictureUrl)),
      agentAccounts_(std::move(agentAccounts)), role_(role),
      transport_(std::make_unique<sdk::im::XmppTransport>(std::move(settings))) {
    sdk::im::Transport::Events events;
    // What reaches the agent is handled as it comes.
    events.received = [this](std::vector<sdk::im::Received> items) {
        const std::uint64_t last = items.empty() ? 0 : items.back().receipt;
        for (auto& item : items) {
            if (item.kind == sdk::im::Received::Kind::Message || item.kind == sdk::im::Received::Kind::KeptMessage) {
                answer(item.message);
            } else if (item.kind == sdk::im::Received::Kind::ReadAck) {
                note([&] { inbox_.displayed.push_back(std::move(item.messageId)); });
            }
        }
        // Reported once for the batch, after its items were recorded and their replies handed to
        // the transport; an empty batch reports 0.
        transport_->handled(last);
    };
    transport_->setEvents(std::move(events));
}

// Defaulted here because XmppTransport is only a declared name in the header. transport_ is the
// last member declared and so the first destroyed, while the inbox and mutex its handler uses
// still exist.
DemoChatAgent::~DemoChatAgent() = default;

bool DemoChatAgent::start(std::string& error) {
    const auto answer = awaitAnswer([&](Answered answered) {
        // `answered` is captured by value, as the login may be answered after the wait here has
        // ended.
        transport_->login(account_, password_, [answered](std::optional<std::string>, std::optional<sdk::im::Error> e) {
            answered(std::move(e));
        });
    });
    if (!answer) {
        error = "the chat server did not answer the agent " + account_;
        return false;
    }
    if (*answer) {
        error = "the agent " + account_ + " could not sign in: " + (*answer)->description;
        return false;
    }
    return true;
}

// The ext becomes {"msgtype": {"track": {...}}}, with the service hours under "price"; "img_url"
// is left out when there is no picture.
sdk::im::Message DemoChatAgent::greetingCard(const std::string& to, const std::string& pictureUrl) {
    sdk::im::Message card;
    card.messageId = freshId();
    card.to = to;
    card.bodies.push_back(sdk::im::TextBody{"客服图文混排消息"});
    base::Json fields = {{"title", "Kelvora 客服"},
                         {"desc", "欢迎光临 Kelvora 眼镜，镜框镜片一站配齐"},
                         {"price", kServiceHours}};
    if (!pictureUrl.empty()) fields["img_url"] = pictureUrl;
    card.setExt({{"msgtype", {{"track", std::move(fields)}}}});
    return card;
}

sdk::im::Message DemoChatAgent::greetingText(const std::string& to) {
    return textTo(to, kGreeting);
}

sdk::im::Message DemoChatAgent::pictureThanks(const std::string& to) { return textTo(to, kPictureThanks); }

sdk::im::Message DemoChatAgent::voiceThanks(const std::string& to) { return textTo(to, kVoiceThanks); }

sdk::im::Message DemoChatAgent::textThanks(const std::string& to) { return textTo(to, kTextThanks); }

sdk::im::Message DemoChatAgent::locationThanks(const std::string& to) { return textTo(to, kLocationThanks); }

bool DemoChatAgent::isCard(const sdk::im::Message& message) {
    const auto& ext = message.ext();
    return ext.is_object() && ext.contains("msgtype");
}

// Applies `change` and trims the three lists in one locked step, so a reader never sees a list
// above kInboxKept: at 1001 entries the oldest one goes. `change` must not call note, inbox or
// waitFor, which would lock the same mutex again.
template <class Change>
void DemoChatAgent::note(Change change) {
    {
        std::lock_guard lock(mutex_);
        change();
        const auto keepNewest = [](auto& list) {
            if (list.size() <= kInboxKept) return;
            list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - kInboxKept));
        };
        keepNewest(inbox_.received);
        keepNewest(inbox_.displayed);
        keepNewest(inbox_.sent);
    }
    changed_.notify_all();
}

DemoChatAgent::Inbox DemoChatAgent::inbox() const {
    std::lock_guard lock(mutex_);
    return inbox_;
}

// `done` runs with mutex_ held, so it may look only at the inbox it is given and must not call
// inbox(). If it already holds, there is no wait; after a timeout its last result is returned.
bool DemoChatAgent::waitFor(const std::function<bool(const Inbox&)>& done, double seconds) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return done(inbox_); });
}

// Does not wait for the server, because answer calls it on the connection's thread, where the
// queued sending could not go on during a wait. The id is noted first, so a customer's read mark
// cannot reach the inbox ahead of it.
void DemoChatAgent::send(const sdk::im::Message& message) {
    note([&] { inbox_.sent.push_back(message.messageId); });
    transport_->sendMessage(message, {});
}

// The id stays in the inbox's `sent` list even when this returns false.
bool DemoChatAgent::say(const std::string& to, const std::string& text, std::string& error) {
    const sdk::im::Message message = textTo(to, text);
    note([&] { inbox_.sent.push_back(message.messageId); });
    const auto answer = awaitAnswer([&](Answered answered) { transport_->sendMessage(message, answered); });
    if (!answer) {
        error = "the chat server did not take the message of " + account_;
        return false;
    }
    if (*answer) {
        error = "the chat server refused the message of " + account_ + ": " + (*answer)->description;
        return false;
    }
    return true;
}

void DemoChatAgent::answer(const sdk::im::Message& message) {
    if (message.from.empty() || agentAccounts_.count(message.from) != 0) return;
    note([&] { inbox_.received.push_back(message); });
    // Runs on the connection's thread: the calls below are queued on it, in this order.
    transport_->sendReadAck(message.messageId, message.from, {});
    // Only the first body decides the kind, and a message without bodies counts as a text. The
    // kinds are tested before isCard, so a picture that carries "msgtype" is still answered as a
    // picture.
    const auto kind = message.bodies.empty() ? sdk::im::MessageBodyType::Text : sdk::im::bodyType(message.bodies.front());
    if (role_ == Role::Feedback) {
        const char* thanks = kind == sdk::im::MessageBodyType::Image   ? kFeedbackPictureThanks
                             : kind == sdk::im::MessageBodyType::Voice ? kFeedbackVoiceThanks
                                                                       : kFeedbackThanks;
        send(textTo(message.from, thanks));
        std::cout << "chat: " << account_ << " thanked " << message.from << " for feedback" << std::endl;
        return;
    }
    if (kind == sdk::im::MessageBodyType::Image) {
        send(pictureThanks(message.from));
        std::cout << "chat: " << account_ << " answered a picture from " << message.from << std::endl;
        return;
    }
    if (kind == sdk::im::MessageBodyType::Voice) {
        send(voiceThanks(message.from));
        std::cout << "chat: " << account_ << " answered a voice from " << message.from << std::endl;
        return;
    }
    if (kind == sdk::im::MessageBodyType::Location) {
        send(locationThanks(message.from));
        std::cout << "chat: " << account_ << " answered a location from " << message.from << std::endl;
        return;
    }
    // The greeting goes with the card a chat opens with; a later line gets a line, so the greeting never repeats.
    if (!isCard(message)) {
        send(textThanks(message.from));
        std::cout << "chat: " << account_ << " answered a text from " << message.from << std::endl;
        return;
    }
    send(greetingCard(message.from, pictureUrl_));
    send(greetingText(message.from));
    std::cout << "chat: " << account_ << " greeted " << message.from << std::endl;
}
