/*
 * Copies one message from a reply, field by field, with no check between fields. Ids, type and
 * status become integers, while names, links and both times stay text.
 */
#include "app/api/records/KVRLogisticMessage.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRLogisticMessage> KVRLogisticMessage::logisticMessageWithDict(const base::Json& dict) {
    auto message = std::make_shared<KVRLogisticMessage>();
    if (!dict.is_object()) {
        // The message returned here has id 0, type 0 and status 0, so a caller that must tell it
        // from a real one has to look at the fields, not at the pointer.
        return message;
    }
    message->messageID = api::readInteger(dict, "message_id");
    message->type = api::readInteger(dict, "type");
    message->fromUserID = api::readInteger(dict, "from_user_id");
    message->fromUserName = api::readText(dict, "from_user_name");
    message->fromUserAvatar = api::readText(dict, "from_user_avatar");
    message->toUserID = api::readInteger(dict, "to_user_id");
    message->title = api::readText(dict, "title");
    message->content = api::readText(dict, "content");
    message->objectID = api::readInteger(dict, "object_id");
    message->detailUrl = api::readText(dict, "detail_url");
    message->createTime = api::readText(dict, "create_time");
    message->readTime = api::readText(dict, "read_time");
    message->status = api::readInteger(dict, "status");
    return message;
}
