#pragma once

#include <memory>
#include <string>

#include "app/chat/KVRMessageCentreCell.h"

class KVRLogisticMessage;

// A row of the message centre's server messages (logistics and other notices): the sender's round avatar, name,
// text and time as the server wrote it.
class KVRLogisticMessageTableViewCell : public KVRMessageCentreCell {
public:
    static constexpr const char* kReuseIdentifier = "KVRLogisticMessageTableViewCell";

    explicit KVRLogisticMessageTableViewCell(std::string reuseIdentifier = kReuseIdentifier);
    static std::shared_ptr<KVRLogisticMessageTableViewCell> create(std::string reuseIdentifier = kReuseIdentifier);
    std::string typeName() const override { return "KVRLogisticMessageTableViewCell"; }

    const std::shared_ptr<KVRLogisticMessage>& logisticMessage() const { return logisticMessage_; }
    void setLogisticMessage(std::shared_ptr<KVRLogisticMessage> message);

private:
    std::shared_ptr<KVRLogisticMessage> logisticMessage_;
};
