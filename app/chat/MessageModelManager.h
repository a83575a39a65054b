#pragma once

#include <functional>
#include <memory>

#include "platform/sdk/im/Message.h"

class MessageModel;

// Makes the chat's row models from the library's messages.
class MessageModelManager {
public:
    // A new model of `message`, its side told by the signed-in account. A voice message without an "ext" gets
    // {"isPlayed": false}, written back to the library's store. nullptr without a message. Its pictures are not read
    // yet: restorePictures reads them when the row shows.
    static std::shared_ptr<MessageModel> modelWithMessage(const sdk::im::MessagePtr& message);

    // Reads the thumbnail file of a picture or video into `thumbnailImage` (and `image`, for own pictures and for
    // videos) when they are not read yet nor being read. A picture's file comes from outside and costs what its
    // pixels cost, so it is read and decoded on the background pool; `restored` runs on the main run loop once the
    // reading has ended, the model holding the pictures or, for a file that holds no picture, still none. A reading
    // the model no longer waits for (its pictures let go meanwhile, the model gone) is dropped.
    static void restorePictures(const std::shared_ptr<MessageModel>& model, std::function<void()> restored = {});
    // Lets go of the pictures restorePictures can read again from their file, and of a reading under way.
    static void releasePictures(MessageModel& model);
};
