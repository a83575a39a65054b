#pragma once

#include "platform/ui/TableViewCell.h"

// The time row between messages of the chat: its text label, centred and grey, on a clear background; the chat
// screen puts the time text into it.
class EMChatTimeCell : public ui::TableViewCell {
public:
    explicit EMChatTimeCell(std::string reuseIdentifier = {});
    static std::shared_ptr<EMChatTimeCell> create(std::string reuseIdentifier = {});
    std::string typeName() const override { return "EMChatTimeCell"; }
};
