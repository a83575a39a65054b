/*
 * Turns a text key into the wording for the device's language, using two constant tables held in
 * memory. text() asks for the current language at each call, picks the English table for "en" and
 * the Chinese one otherwise, and returns a copy of the entry found. The tables are function-local
 * statics, so each is built when its function first runs and is only read afterwards. They hold
 * the same set of keys, and that has to stay so: a lookup that misses in the chosen table does not
 * try the other one but hands the key itself back.
 */
#include "app/kit/KVRLocalizedStrings.h"

#include <map>

#include "platform/base/Locale.h"

namespace {

using StringTable = std::map<std::string, std::string, std::less<>>;

// Keys 5, 8, 9 to 13 of "NSDateCategory" are date patterns (quoted words are literal); the others are texts with
// one placeholder ("%.0f" a number, "%@" a text).
const StringTable& chineseTable() {
    // Keys are matched byte for byte, so spellings such as "message.vidio" and "error.palyFail"
    // are part of the contract. A caller that still asks for the old spelling after a change here
    // gets the key back as its text. If a key is entered twice, the map keeps the first entry and
    // drops the later one silently.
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
        // The chat screen and the message centre.
        {"copy", "复制"},
        {"delete", "删除"},
        {"prompt", "提示"},
        {"sureToDelete", "确定清空聊天记录吗？"},
        {"cancel", "取消"},
        {"ok", "确定"},
        {"message.noMessage", "没有聊天记录"},
        {"message.downloadingAudio", "正在下载语音，请稍后点击"},
        {"message.downloadingImage", "正在下载图片..."},
        {"message.imageFail", "图片获取失败"},
        {"message.downloadingVideo", "正在下载视频..."},
        {"message.videoFail", "视频获取失败"},
        {"message.thumImageFail", "缩略图获取失败"},
        {"message.forbiddenWords", "您的消息包含违禁词"},
        {"receiveCmd", "收到一条命令消息"},
        {"media.timeShort", "录音时间太短"},
        {"message.startRecordFail", "录音失败"},
        {"message.image1", "[图片]"},
        {"message.vidio1", "[视频]"},
        {"message.location1", "[位置]"},
        {"message.voice1", "[语音]"},
        // Voice, input toolbar and location screen.
        {"error.recordTooShort", "录音时间太短"},
        {"error.initRecorderFail", "录音失败"},
        {"error.recordStoping", "上一段录音还未结束"},
        {"error.recordNotBegin", "录音尚未开始"},
        {"error.notFound", "文件不存在"},
        {"error.initPlayerFail", "播放失败"},
        {"error.palyFail", "语音无法播放"},
        {"message.toolBar.record.touch", "按住 说话"},
        {"message.toolBar.record.send", "松开 发送"},
        {"message.toolBar.record.upCancel", "手指上滑，取消发送"},
        {"message.toolBar.record.loosenCancel", "松开手指，取消发送"},
        {"send", "发送"},
        {"location.messageType", "位置信息"},
        {"location.ongoning", "正在定位..."},
    };
    // The reference stays good because the table is static. No caller gets to change it, so
    // handing it out needs no copy of the map.
    return table;
}

// Must offer the same keys as chineseTable(), with the same kind of placeholder under each. The
// caller formats the result without learning which table it came from, so a "%.0f" in one language
// and a "%@" in the other would break the formatting.
const StringTable& englishTable() {
    // The date patterns may differ in shape between the tables, since the pattern alone decides
    // the layout. For 15:05, "NSDateCategory.text11" gives "Afternoon 3:05 PM" here, with an
    // unpadded hour and the marker from "a", while the Chinese pattern gives "下午 03:05" with a
    // padded hour and no marker.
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
        // The chat screen and the message centre.
        {"copy", "Copy"},
        {"delete", "Delete"},
        {"prompt", "Prompt"},
        {"sureToDelete", "Delete all messages of this chat?"},
        {"cancel", "Cancel"},
        {"ok", "OK"},
        {"message.noMessage", "No messages"},
        {"message.downloadingAudio", "Downloading the voice, tap again later"},
        {"message.downloadingImage", "Downloading the picture..."},
        {"message.imageFail", "The picture is not available"},
        {"message.downloadingVideo", "Downloading the video..."},
        {"message.videoFail", "The video is not available"},
        {"message.thumImageFail", "The thumbnail is not available"},
        {"message.forbiddenWords", "Your message contains forbidden words"},
        {"receiveCmd", "A command message came in"},
        {"media.timeShort", "The recording is too short"},
        {"message.startRecordFail", "Recording failed"},
        {"message.image1", "[Image]"},
        {"message.vidio1", "[Video]"},
        {"message.location1", "[Location]"},
        {"message.voice1", "[Voice]"},
        // Voice, input toolbar and location screen.
        {"error.recordTooShort", "Recording too short"},
        {"error.initRecorderFail", "Recording failed"},
        {"error.recordStoping", "The last recording is still ending"},
        {"error.recordNotBegin", "Recording has not started"},
        {"error.notFound", "File not found"},
        {"error.initPlayerFail", "Playback failed"},
        {"error.palyFail", "This voice message cannot be played"},
        {"message.toolBar.record.touch", "Hold to talk"},
        {"message.toolBar.record.send", "Release to send"},
        {"message.toolBar.record.upCancel", "Slide up to cancel"},
        {"message.toolBar.record.loosenCancel", "Release to cancel"},
        {"send", "Send"},
        {"location.messageType", "Location"},
        {"location.ongoning", "Locating..."},
    };
    return table;
}

} // namespace

// No formatting happens here: "NSDateCategory.text2" comes back as "%.0f minutes ago" with the
// placeholder still in it, for the caller to fill.
std::string KVRLocalizedStrings::text(std::string_view key) {
    // The language is read anew for each lookup rather than kept, so a changed language takes
    // effect at the next call. The comparison is with exactly "en"; any other value selects the
    // Chinese table.
    const StringTable& table = base::Locale::currentLanguage() == "en" ? englishTable() : chineseTable();
    // The std::less<> comparator of StringTable lets find() compare against the string_view
    // directly, without building a std::string for the search.
    auto it = table.find(key);
    return it != table.end() ? it->second : std::string(key);
}
