#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/sdk/im/Message.h"

class MessageModel;

// One row of the chat's table: a time text between messages, or a message's row model.
using ChatRow = std::variant<std::string, std::shared_ptr<MessageModel>>;

// What the chat screen shows, kept apart from its views: the messages loaded so far (oldest first) and the rows made
// of them, top to bottom. A time row goes before a message that lies more than a minute either way from the last
// time row placed, so every time row is directly followed by a message row and every message row's model was made
// from one of the loaded messages. Main thread.
class ChatRowList {
public:
    static constexpr double kTimeRowGapSeconds = 60;

    const std::vector<sdk::im::MessagePtr>& messages() const { return messages_; }
    const std::vector<ChatRow>& rows() const { return rows_; }
    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    // The row's model; nullptr for a time row or an index out of range.
    std::shared_ptr<MessageModel> modelAt(std::size_t index) const;
    // The row's time text; nothing for a message row or an index out of range.
    const std::string* timeTextAt(std::size_t index) const;

    // The time (seconds since 1970) of the last time row placed; an unset reference reads as 1970.
    double chatTagDate();
    // Forgets the reference, so the next message formatted gets a time row.
    void clearChatTagDate() { chatTagDate_.reset(); }

    // The rows of `messages` in order (zero or one time row, then the message row, for each), moving the reference.
    std::vector<ChatRow> formatMessages(const std::vector<sdk::im::MessagePtr>& messages);
    std::vector<ChatRow> formatMessage(const sdk::im::MessagePtr& message);

    // The newest page, loaded anew: the page becomes the loaded messages, followed by any message that came in while
    // the page was read (not in the page and not older than its newest message), and every row is made again, the
    // first with a time row.
    // Nothing changes for an empty page.
    void replaceWithPage(const std::vector<sdk::im::MessagePtr>& page);
    // An earlier page, put before the loaded messages (messages already loaded are skipped). When the current first
    // row is a time text that the new rows repeat, it goes. Returns the number of rows kept from before; nothing
    // changes (and the answer is the row count) for an empty page.
    std::size_t insertEarlierPage(const std::vector<sdk::im::MessagePtr>& page);
    // A sent or received message put at the end; returns the rows added (none for a message already loaded).
    std::vector<ChatRow> append(const sdk::im::MessagePtr& message);
    // Every row made again from the loaded messages, with fresh time rows.
    void rebuild();

    // The first message row showing the message with that id.
    std::optional<std::size_t> indexOfMessage(const std::string& messageId) const;
    // The row of this very model.
    std::optional<std::size_t> indexOfModel(const MessageModel& model) const;
    // Puts a fresh model into a message row; false for a time row or an index out of range.
    bool replaceModel(std::size_t index, std::shared_ptr<MessageModel> model);
    // Removes the message row and its message, and the time row above it when no message row is left under it.
    // Returns the removed row indexes, ascending (empty for a time row or an index out of range).
    std::vector<std::size_t> removeMessageRow(std::size_t index);
    // Forgets every message and row and the reference.
    void removeAll();

private:
    std::vector<sdk::im::MessagePtr> messages_;
    std::vector<ChatRow> rows_;
    std::optional<double> chatTagDate_;
};
