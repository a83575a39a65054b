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
    // The same, with the thumbnail read only when `withPictures`; restorePictures reads it when the row shows.
    static std::shared_ptr<MessageModel> modelWithMessage(const sdk::im::MessagePtr& message, bool withPictures);

    // Reads the thumbnail file of a picture or video into `thumbnailImage` (and `image`, for own pictures and for
    // videos) when they are not read yet.
    static void restorePictures(MessageModel& model);
    // Lets go of the pictures restorePictures can read again from their file.
    static void releasePictures(MessageModel& model);
};
