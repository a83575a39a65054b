#include "app/kit/KVRLocalizedStrings.h"

#include <map>

std::string KVRLocalizedStrings::text(std::string_view key) {
    static const std::map<std::string, std::string, std::less<>> table = {
        {"message.image", "[图片]"},
        {"message.vidio", "[视频]"},
        {"message.location", "[位置]"},
        {"message.voice", "[语音]"},
        {"receiveMessage", "您有一条新消息"},
        {"open", "打开"},
    };
    auto it = table.find(key);
    return it != table.end() ? it->second : std::string(key);
}
