#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

class KVRLogisticMessage;

namespace ui {
class ImageView;
class Label;
} // namespace ui

// A row of the message centre's server messages (logistics and other notices): the sender's round avatar, name,
// text and time as the server wrote it.
class KVRLogisticMessageTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "KVRLogisticMessageTableViewCell";

    explicit KVRLogisticMessageTableViewCell(std::string reuseIdentifier = kReuseIdentifier);
    static std::shared_ptr<KVRLogisticMessageTableViewCell> create(std::string reuseIdentifier = kReuseIdentifier);
    std::string typeName() const override { return "KVRLogisticMessageTableViewCell"; }

    const std::shared_ptr<KVRLogisticMessage>& logisticMessage() const { return logisticMessage_; }
    void setLogisticMessage(std::shared_ptr<KVRLogisticMessage> message);

    // Outlets.
    std::shared_ptr<ui::ImageView> messageImageView;
    std::shared_ptr<ui::Label> messageTitleLabel;
    std::shared_ptr<ui::Label> messageDetailLabel;
    std::shared_ptr<ui::Label> messageDateLabel;

    void layoutSubviews() override;

private:
    std::shared_ptr<KVRLogisticMessage> logisticMessage_;
};
