#include "app/kit/KVRLocalizedStrings.h"

#include <map>

#include "platform/base/Locale.h"

namespace {

using StringTable = std::map<std::string, std::string, std::less<>>;

// Keys 5, 8, 9 to 13 of "NSDateCategory" are date patterns (quoted words are literal); the others are texts with
// one placeholder ("%.0f" a number, "%@" a text).
const StringTable& chineseTable() {
    static const StringTable table = {
        {"message.image", "[图片]"},
        {"message.vidio", "[视频]"},
        {"message.location", "[位置]"},
        {"message.voice", "[语音]"},
        {"receiveMessage", "您有一条新消息"},
        {"open", "打开"},
        {"hasRead", "已读"},
        {"NSDateCategory.text1", "刚刚"},
        {"NSDateCategory.text2", "%.0f分钟前"},
        {"NSDateCategory.text3", "%.0f小时前"},
        {"NSDateCategory.text4", "%.0f天前"},
        {"NSDateCategory.text5", "MM月dd日"},
        {"NSDateCategory.text6", "%.0f年前"},
        {"NSDateCategory.text7", "昨天 %@"},
        {"NSDateCategory.text8", "'昨天' HH:mm"},
        {"NSDateCategory.text9", "'凌晨' hh:mm"},
        {"NSDateCategory.text10", "'上午' hh:mm"},
        {"NSDateCategory.text11", "'下午' hh:mm"},
        {"NSDateCategory.text12", "'晚上' hh:mm"},
        {"NSDateCategory.text13", "'昨天' a hh:mm"},
        {"NSDateCategory.text14", "今天 %@"},
    };
    return table;
}

const StringTable& englishTable() {
    static const StringTable table = {
        {"message.image", "[Image]"},
        {"message.vidio", "[Video]"},
        {"message.location", "[Location]"},
        {"message.voice", "[Voice]"},
        {"receiveMessage", "You have a new message"},
        {"open", "Open"},
        {"hasRead", "Read"},
        {"NSDateCategory.text1", "Just now"},
        {"NSDateCategory.text2", "%.0f minutes ago"},
        {"NSDateCategory.text3", "%.0f hours ago"},
        {"NSDateCategory.text4", "%.0f days ago"},
        {"NSDateCategory.text5", "MMM d"},
        {"NSDateCategory.text6", "%.0f years ago"},
        {"NSDateCategory.text7", "Yesterday %@"},
        {"NSDateCategory.text8", "'Yesterday' HH:mm"},
        {"NSDateCategory.text9", "'Night' h:mm a"},
        {"NSDateCategory.text10", "'Morning' h:mm a"},
        {"NSDateCategory.text11", "'Afternoon' h:mm a"},
        {"NSDateCategory.text12", "'Evening' h:mm a"},
        {"NSDateCategory.text13", "'Yesterday' h:mm a"},
        {"NSDateCategory.text14", "Today %@"},
    };
    return table;
}

} // namespace

std::string KVRLocalizedStrings::text(std::string_view key) {
    const StringTable& table = base::Locale::currentLanguage() == "en" ? englishTable() : chineseTable();
    auto it = table.find(key);
    return it != table.end() ? it->second : std::string(key);
}
