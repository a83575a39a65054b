// The chat library: messages per second through a chat server on loopback (prosody, started by the benchmark), and
// reading a page of 20 messages from a conversation of 10 000 through the library against a bare SQLite read of the
// same rows.
//
//   build/release/bench/im_bench
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/sdk/EventLog.h"
#include "platform/sdk/im/Client.h"
#include "platform/sdk/im/Mailbox.h"
#include "platform/sdk/im/XmppTransport.h"
#include "platform/testing/ChatServer.h"
#include "platform/testing/TemporaryHome.h"

namespace {

// The sending benchmark drives the shared Client as one account and an Inbox with its own
// transport as the other, so a message counts only once it has crossed the server. The page
// benchmarks share one store that is filled once: the library reads it through its conversation
// object, the bare read through a second connection to the same file. Server and store are built
// on first use, before any timed loop. Code that waits on the Client has to run the main run loop,
// while the Inbox wakes its waiters through a condition variable.
constexpr int kConversationSize = 10'000;
// Serves as the limit of each read and as the exact row count expected back, so both start points
// need at least this many older messages.
constexpr int kPage = 20;

// Made on first use and ended by main once the benchmarks have run, with the temporary folders they made.
std::unique_ptr<testing::ChatServer> sharedChatServer;

// Starting the server or creating its accounts can fail; either ends the whole process with status
// 1, so callers get a server that holds both accounts.
testing::ChatServer& chatServer() {
    if (!sharedChatServer) {
        sharedChatServer = std::make_unique<testing::ChatServer>();
        if (!sharedChatServer->start() || !sharedChatServer->createAccounts({{"sender", "pw"}, {"receiver", "pw"}})) {
            std::fprintf(stderr, "im_bench: the chat server did not start: %s\n", sharedChatServer->error().c_str());
            std::exit(1);
        }
    }
    return *sharedChatServer;
}

// Counts what reaches one account.
class Inbox {
public:
    // The handler is installed before login can be called, so messages delivered straight after
    // signing in are counted too.
    explicit Inbox(const sdk::im::XmppSettings& settings) : transport_(settings) {
        sdk::im::Transport::Events events;
        events.received = [this](std::vector<sdk::im::Received> items) {
            {
                // The inner scope releases the lock before the waiters are notified and before the
                // transport is called again.
                std::lock_guard lock(mutex_);
                for (const auto& item : items) {
                    if (item.kind == sdk::im::Received::Kind::Message) ++count_;
                }
            }
            arrived_.notify_all();
            // One receipt, the last item's, is handed back for the whole batch. The check matters
            // because back() on an empty vector is undefined.
            if (!items.empty()) transport_.handled(items.back().receipt);
        };
        transport_.setEvents(std::move(events));
    }
    // Turns the callback login into a blocking call. Since ok starts as false, no answer within
    // ten seconds reads the same as a refused login.
    bool login(const std::string& account) {
        std::mutex mutex;
        std::condition_variable done;
        bool answered = false;
        bool ok = false;
        transport_.login(account, "pw", [&](std::optional<std::string>, std::optional<sdk::im::Error> error) {
            std::lock_guard lock(mutex);
            ok = !error;
            answered = true;
            done.notify_all();
        });
        // Locked only after the login call, so a callback running at once on this thread can still
        // take the mutex. The predicate below then sees an answer that came before the wait.
        std::unique_lock lock(mutex);
        done.wait_for(lock, std::chrono::seconds(10), [&] { return answered; });
        return ok;
    }
    // The total is cumulative since the Inbox was made, not per batch. Returns false if it is not
    // reached within 60 seconds.
    bool waitFor(std::int64_t total) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::seconds(60), [&] { return count_ >= total; });
    }
    std::int64_t count() {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    sdk::im::XmppTransport transport_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    // Guarded by mutex_, as the handler and the waiting benchmark may be on different threads.
    std::int64_t count_ = 0;
};

sdk::im::Message text(const std::string& to, int number) {
    sdk::im::Message message;
    message.to = to;
    message.bodies.push_back(sdk::im::TextBody{"消息 " + std::to_string(number) + "：镜框有现货吗？"});
    return message;
}

// Sends through the app's client (stored, then sent and acknowledged by the server) until the receiving account
// has every message; items per second is messages per second end to end.
void MessagesThroughTheLoopbackServer(benchmark::State& state) {
    auto& server = chatServer();
    testing::TemporaryHome home;
    sdk::EventLog::shared().setWritesFile(false);
    base::RunLoop::main().resetForTesting();
    auto& client = sdk::im::Client::shared();
    // The client is shared by the whole process and the benchmark library may call this function
    // several times while it settles the iteration count, so each call starts from a reset client.
    client.resetForTesting();
    client.registerSDKWithAppKey("bench#im", "apns_pro");
    client.setTransport(std::make_shared<sdk::im::XmppTransport>(server.settings()));
    bool signedIn = false;
    client.login("sender", "pw", [&](const auto& info, const auto&) { signedIn = info.has_value(); });
    base::RunLoop::main().runUntil([&] { return signedIn; }, 10);
    Inbox receiver(server.settings());
    if (!signedIn || !receiver.login("receiver")) {
        state.SkipWithError("cannot sign in to the chat server");
        return;
    }
    const int batch = static_cast<int>(state.range(0));
    // Grows across iterations because the Inbox never resets its count: with batches of 100, the
    // third iteration waits for 300.
    std::int64_t sent = 0;
    for (auto _ : state) {
        std::vector<sdk::im::MessagePtr> messages;
        for (int i = 0; i < batch; ++i) messages.push_back(client.sendMessage(text("receiver", i)));
        sent += batch;
        // Runs the loop until the last message has left the Delivering state, whether sent or
        // failed. The arrival of the whole batch is checked by the receiver's count below.
        base::RunLoop::main().runUntil(
            [&] { return messages.back()->deliveryState != sdk::im::DeliveryState::Delivering; }, 60);
        if (!receiver.waitFor(sent)) {
            state.SkipWithError("messages did not arrive");
            break;
        }
    }
    state.SetItemsProcessed(sent);
    client.resetForTesting();
}
// Much of an iteration is spent waiting for the server, so the rate is taken from wall-clock time
// rather than this thread's processor time.
BENCHMARK(MessagesThroughTheLoopbackServer)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// A conversation of 10 000 messages in an account's store.
struct FilledStore {
    // Declared first because file is derived from it. Members are destroyed in reverse order, so
    // the conversation and mailbox are let go before the folder.
    testing::TemporaryHome home;
    std::filesystem::path file = home.path() / "messages.sqlite";
    std::shared_ptr<sdk::im::Mailbox> mailbox;
    sdk::im::ConversationPtr conversation;

    FilledStore() {
        std::optional<sdk::im::Error> migration;
        sdk::im::Error error;
        mailbox = sdk::im::Mailbox::open(file, sdk::im::AttachmentFiles(home.path() / "files"), {}, migration, error);
        for (int i = 0; i < kConversationSize; ++i) {
            auto message = text("u1", i);
            message.messageId = "m" + std::to_string(i);
            // Odd messages go out from u1 and even ones come in from 9, while the chatter stays 9
            // so that all fall into one conversation.
            message.from = i % 2 ? "u1" : "9";
            message.conversationChatter = "9";
            message.isOutgoing = i % 2;
            // One second apart, so no two messages share a timestamp and the order is unambiguous;
            // message 5000 gets 1'700'005'000'000.
            message.timestamp = 1'700'000'000'000 + i * 1000;
            // Every fifth message carries an extension, which makes four in any page of 20
            // consecutive messages.
            if (i % 5 == 0) message.setExt({{"msgtype", {{"track", {{"title", "我正在看"}, {"price", "￥:128.0元"}}}}}});
            mailbox->add(std::move(message));
        }
        conversation = mailbox->conversation("9", sdk::im::ConversationType::Chat, false);
    }
};

std::unique_ptr<FilledStore> sharedStore; // as the chat server: ended by main

FilledStore& filledStore() {
    if (!sharedStore) sharedStore = std::make_unique<FilledStore>();
    return *sharedStore;
}

// Where the page starts: the newest page (0) or one in the middle of the conversation (1).
std::int64_t pageStart(int where) {
    // The bare query uses this as an exclusive upper bound, so the largest value admits every
    // message. The middle start is message 5000's timestamp, giving messages 4999 down to 4980.
    return where == 0 ? std::numeric_limits<std::int64_t>::max()
                      : 1'700'000'000'000 + static_cast<std::int64_t>(kConversationSize / 2) * 1000;
}

void PageOf20ThroughTheLibrary(benchmark::State& state) {
    auto& store = filledStore();
    const auto before = pageStart(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto page = store.conversation->loadMessagesBefore(before, kPage);
        benchmark::DoNotOptimize(page);
        if (page.size() != kPage) state.SkipWithError("short page");
    }
    state.SetItemsProcessed(state.iterations() * kPage);
}
BENCHMARK(PageOf20ThroughTheLibrary)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same rows read with SQLite alone: one prepared statement, every column copied out, nothing decoded.
void PageOf20BareSqlite(benchmark::State& state) {
    auto& store = filledStore();
    sqlite3* db = nullptr;
    // Opened outside the timed loop, as is the statement below, so only binding, stepping and
    // copying are measured.
    sqlite3_open_v2(store.file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT id, chatter, sender, receiver, group_sender, chat_type, timestamp, outgoing, is_read, "
                       "read_acked, delivered_acked, encrypted, delivery_state, bodies, ext FROM messages "
                       "WHERE chatter = ? AND timestamp < ? ORDER BY timestamp DESC LIMIT ?",
                       -1, &statement, nullptr);
    const auto before = pageStart(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so this
        // has to come before the binds.
        sqlite3_reset(statement);
        sqlite3_bind_text(statement, 1, "9", -1, SQLITE_STATIC);
        sqlite3_bind_int64(statement, 2, before);
        sqlite3_bind_int(statement, 3, kPage);
        std::vector<std::vector<std::string>> rows;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            auto& row = rows.emplace_back();
            // Must match the 15 columns named in the SELECT.
            for (int column = 0; column < 15; ++column) {
                // SQL NULL comes back as a null pointer, which std::string cannot be built from,
                // so it is stored as empty text.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
                row.emplace_back(text ? text : "");
            }
        }
        benchmark::DoNotOptimize(rows);
        if (rows.size() != kPage) state.SkipWithError("short page");
    }
    // The statement goes first: sqlite3_close refuses to close a connection that still has one
    // open.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kPage);
}
BENCHMARK(PageOf20BareSqlite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Nothing shared has been built yet at this point, so returning early leaves nothing to
    // release.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The store's folder and the chat server's go before the program ends.
    sharedStore.reset();
    sharedChatServer.reset();
    return 0;
}
