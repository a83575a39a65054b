#pragma once

#include <memory>

#include "platform/sdk/im/Message.h"

class MessageModel;

// Makes the chat's row models from the library's messages.
class MessageModelManager {
public:
    // A new model of `message`, its side told by the signed-in account. A voice message without an "ext" gets
    // {"isPlayed": false}, written back to the library's store. nullptr without a message.
    static std::shared_ptr<MessageModel> modelWithMessage(const sdk::im::MessagePtr& message);
};
