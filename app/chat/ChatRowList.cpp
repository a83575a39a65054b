/*
 * Keeps the loaded messages in messages_ and the rows to show in rows_, where each message's model
 * may have a time text above it. New rows are made by formatMessage(), which compares a message
 * with the reference date chatTagDate_ and moves that date when it adds a time row. The result
 * therefore depends on the order of calls, and the methods that rebuild the list clear the
 * reference first. A message without a model stays in messages_ but has no row.
 */
#include "app/chat/ChatRowList.h"

#include <algorithm>
#include <unordered_set>

#include "app/chat/MessageModel.h"
#include "app/chat/MessageModelManager.h"
#include "app/chat/NSDateCategory.h"

namespace {

// Matches by id as well as by pointer, since the same message can arrive again as another object.
bool contains(const std::vector<sdk::im::MessagePtr>& messages, const sdk::im::MessagePtr& message) {
    return std::any_of(messages.begin(), messages.end(), [&](const sdk::im::MessagePtr& loaded) {
        return loaded == message || (loaded && message && loaded->messageId == message->messageId);
    });
}

// The row model of a message, named by its sender's account; the chat sets no head image address. Its pictures
// are read when the row shows.
std::shared_ptr<MessageModel> rowModel(const sdk::im::MessagePtr& message) {
    auto model = MessageModelManager::modelWithMessage(message);
    if (model) model->nickName = model->username;
    return model;
}

} // namespace

std::shared_ptr<MessageModel> ChatRowList::modelAt(std::size_t index) const {
    if (index >= rows_.size()) return nullptr;
    const auto* model = std::get_if<std::shared_ptr<MessageModel>>(&rows_[index]);
    return model ? *model : nullptr;
}

// The pointer leads into rows_ and is good only until the rows change.
const std::string* ChatRowList::timeTextAt(std::size_t index) const {
    if (index >= rows_.size()) return nullptr;
    return std::get_if<std::string>(&rows_[index]);
}

double ChatRowList::chatTagDate() {
    if (!chatTagDate_) chatTagDate_ = 0;
    return *chatTagDate_;
}

std::vector<ChatRow> ChatRowList::formatMessage(const sdk::im::MessagePtr& message) {
    std::vector<ChatRow> rows;
    if (!message) return rows;
    auto model = rowModel(message);
    if (!model) return rows;
    const double date =
        NSDateCategory::dateWithTimeIntervalInMilliSecondSince1970(static_cast<double>(message->timestamp));
    // The gap runs from the last time row, not the last message. With a limit T and a first time
    // row at 0, a message at 0.6T gets none, but one at 1.2T does. Both signs count because an
    // earlier page lies before the reference.
    const double gap = date - chatTagDate();
    if (gap > kTimeRowGapSeconds || gap < -kTimeRowGapSeconds) {
        rows.emplace_back(NSDateCategory::formattedTime(date));
        chatTagDate_ = date;
    }
    rows.emplace_back(std::move(model));
    return rows;
}

std::vector<ChatRow> ChatRowList::formatMessages(const std::vector<sdk::im::MessagePtr>& messages) {
    std::vector<ChatRow> rows;
    for (const auto& message : messages) {
        auto made = formatMessage(message);
        rows.insert(rows.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    }
    return rows;
}

void ChatRowList::replaceWithPage(const std::vector<sdk::im::MessagePtr>& page) {
    // An empty page leaves the present list as it is.
    if (page.empty()) return;
    std::vector<sdk::im::MessagePtr> loaded = page;
    // Pages run from oldest to newest, so the last entry marks where the page ends. Loaded
    // messages from that moment on are kept behind it: with a page ending at 5000, one at 6000
    // stays and one at 4000 goes unless the page holds it.
    const std::int64_t newestInPage = page.back() ? page.back()->timestamp : 0;
    for (const auto& message : messages_) {
        if (message && message->timestamp >= newestInPage && !contains(loaded, message)) loaded.push_back(message);
    }
    messages_ = std::move(loaded);
    // Every row is made anew, so the time rows start afresh too (a message appended meanwhile moved the reference).
    clearChatTagDate();
    rows_ = formatMessages(messages_);
}

std::size_t ChatRowList::insertEarlierPage(const std::vector<sdk::im::MessagePtr>& page) {
    std::vector<sdk::im::MessagePtr> fresh;
    for (const auto& message : page) {
        if (message && !contains(messages_, message) && !contains(fresh, message)) fresh.push_back(message);
    }
    // The unchanged row count tells the caller that nothing was put in front.
    if (fresh.empty()) return rows_.size();
    messages_.insert(messages_.begin(), fresh.begin(), fresh.end());
    auto rows = formatMessages(fresh);
    if (const std::string* firstTime = timeTextAt(0)) {
        const bool repeated = std::any_of(rows.rbegin(), rows.rend(), [&](const ChatRow& row) {
            const auto* text = std::get_if<std::string>(&row);
            return text && *text == *firstTime;
        });
        // The old first time row goes when the new rows already show the same text, so that time
        // does not appear twice.
        if (repeated) rows_.erase(rows_.begin());
    }
    // Counted after that removal. If 20 rows lose their first and 7 are added, 19 is returned out
    // of 26, so the old rows now begin at index 7.
    const std::size_t kept = rows_.size();
    rows_.insert(rows_.begin(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    // Formatting the earlier page moved the reference back in time; it is set to the last loaded
    // message so that the next append() is measured from there.
    chatTagDate_ = NSDateCategory::dateWithTimeIntervalInMilliSecondSince1970(
        static_cast<double>(messages_.back()->timestamp));
    return kept;
}

std::vector<ChatRow> ChatRowList::append(const sdk::im::MessagePtr& message) {
    if (!message || contains(messages_, message)) return {};
    messages_.push_back(message);
    auto rows = formatMessage(message);
    // Copied and not moved, as the same rows are returned for the caller to show; the models are
    // shared between both.
    rows_.insert(rows_.end(), rows.begin(), rows.end());
    return rows;
}

// Makes new models from messages_, so any model put in through replaceModel() is lost.
void ChatRowList::rebuild() {
    clearChatTagDate();
    rows_ = formatMessages(messages_);
}

std::optional<std::size_t> ChatRowList::indexOfMessage(const std::string& messageId) const {
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        const auto model = modelAt(index);
        if (model && model->message && model->messageId() == messageId) return index;
    }
    return std::nullopt;
}

std::optional<std::size_t> ChatRowList::indexOfModel(const MessageModel& model) const {
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        // Compares addresses, so another model of the same message is not found.
        if (modelAt(index).get() == &model) return index;
    }
    return std::nullopt;
}

bool ChatRowList::replaceModel(std::size_t index, std::shared_ptr<MessageModel> model) {
    // Time rows and indexes past the end have no model and are refused.
    if (!model || !modelAt(index)) return false;
    rows_[index] = std::move(model);
    return true;
}

std::vector<std::size_t> ChatRowList::removeMessageRow(std::size_t index) {
    const auto model = modelAt(index);
    if (!model) return {};
    std::erase_if(messages_, [&](const sdk::im::MessagePtr& message) { return message == model->message; });
    std::vector<std::size_t> removed;
    const bool timeAbove = index > 0 && timeTextAt(index - 1);
    // A time row is removed with its message only if no other message stands under it. From [time,
    // A, time, B], removing index 1 returns {0, 1} and leaves [time, B].
    const bool nothingBelow = index + 1 >= rows_.size() || timeTextAt(index + 1);
    if (timeAbove && nothingBelow) removed.push_back(index - 1);
    removed.push_back(index);
    // Erases from the back so the smaller index still fits; the returned indexes are ascending and
    // refer to the rows before removal.
    for (auto it = removed.rbegin(); it != removed.rend(); ++it) rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(*it));
    return removed;
}

void ChatRowList::removeAll() {
    messages_.clear();
    rows_.clear();
    // Without this the next message would be measured against a conversation that is gone and
    // might get no time row.
    chatTagDate_.reset();
}
