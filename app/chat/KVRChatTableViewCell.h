#pragma once

#include <memory>
#include <string>

#include "platform/sdk/im/Conversation.h"
#include "app/chat/KVRMessageCentreCell.h"

// A row of the message centre's chat conversations: a head picture that marks unread messages, the chatter's
// display title (or id), what the latest message says and when it came.
class KVRChatTableViewCell : public KVRMessageCentreCell {
public:
    static constexpr const char* kReuseIdentifier = "KVRChatTableViewCell";
    static constexpr const char* kHeadImage = "chatListCellHead.png";
    static constexpr const char* kUnreadHeadImage = "chatListCellHeadHasMessage.png";

    explicit KVRChatTableViewCell(std::string reuseIdentifier = kReuseIdentifier);
    static std::shared_ptr<KVRChatTableViewCell> create(std::string reuseIdentifier = kReuseIdentifier);
    std::string typeName() const override { return "KVRChatTableViewCell"; }

    const sdk::im::ConversationPtr& conversation() const { return conversation_; }
    void setConversation(sdk::im::ConversationPtr conversation);

    // The latest message in words: a text with its emoji, or the kind of the message; empty without one.
    static std::string subTitleMessageByConversation(const sdk::im::Conversation& conversation);
    // The chat time text of the latest message; empty without one.
    static std::string lastMessageTimeByConversation(const sdk::im::Conversation& conversation);

private:
    sdk::im::ConversationPtr conversation_;
};
