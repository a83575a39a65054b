/*
 * Wraps a tap's user info as a pointer in std::any for the responder chain, and unwraps it.
 */
#include "app/chat/UIResponderRouter.h"

#include "platform/ui/Responder.h"

bool routerEventWithName(ui::Responder& responder, const std::string& eventName, const RouterUserInfo& userInfo) {
    return responder.handleRoutedEvent(eventName, std::any(&userInfo));
}

const RouterUserInfo* routerUserInfo(const std::any& info) {
    // The cast needs exactly this pointer type; any other payload gives nullptr.
    const auto* pointer = std::any_cast<const RouterUserInfo*>(&info);
    return pointer ? *pointer : nullptr;
}
