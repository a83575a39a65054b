#pragma once

#include <any>
#include <map>
#include <string>

namespace ui {
class Responder;
}

// The chat's cells and bubbles tell the chat screen about taps by passing named events up the responder chain:
// bubble, its superviews, the cell, the table, the screen's view, the screen. Every responder passes an event on
// unchanged; the chat screen handles the ones it knows and ends the climb. An event nobody handles is dropped.

// The event names; each constant's text is its name.
inline constexpr const char* kRouterEventChatHeadImageTapEventName = "kRouterEventChatHeadImageTapEventName";
inline constexpr const char* kRouterEventChatCellBubbleTapEventName = "kRouterEventChatCellBubbleTapEventName";
inline constexpr const char* kRouterEventTextURLTapEventName = "kRouterEventTextURLTapEventName";
inline constexpr const char* kRouterEventImageBubbleTapEventName = "kRouterEventImageBubbleTapEventName";
inline constexpr const char* kRouterEventAudioBubbleTapEventName = "kRouterEventAudioBubbleTapEventName";
inline constexpr const char* kRouterEventLocationBubbleTapEventName = "kRouterEventLocationBubbleTapEventName";
inline constexpr const char* kRouterEventChatCellVideoTapEventName = "kRouterEventChatCellVideoTapEventName";
inline constexpr const char* kResendButtonTapEventName = "kResendButtonTapEventName";

// The user-info keys: "message" holds the row's std::shared_ptr<MessageModel>, "url" a link's std::string and
// "kShouldResendCell" the std::shared_ptr<EMChatViewCell> whose message is to be sent again.
inline constexpr const char* kRouterUserInfoMessageKey = "message";
inline constexpr const char* kRouterUserInfoURLKey = "url";
inline constexpr const char* kShouldResendCell = "kShouldResendCell";

using RouterUserInfo = std::map<std::string, std::any>;

// UIResponder(Router): raises `eventName` at `responder` itself, from where it climbs. The user info travels by
// reference, neither copied nor changed on the way; a handler reads it with routerUserInfo.
bool routerEventWithName(ui::Responder& responder, const std::string& eventName, const RouterUserInfo& userInfo);

// The user info of a routed event raised by routerEventWithName; nullptr for any other event payload.
const RouterUserInfo* routerUserInfo(const std::any& info);

// The value under `key` when it has type T; nullptr when missing or of another type.
template <class T>
const T* routerValue(const RouterUserInfo& userInfo, const std::string& key) {
    const auto found = userInfo.find(key);
    return found == userInfo.end() ? nullptr : std::any_cast<T>(&found->second);
}
