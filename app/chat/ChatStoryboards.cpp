#include "app/chat/ChatStoryboards.h"

#include "app/chat/MessageCenterViewController.h"
#include "platform/ui/Storyboard.h"

void registerChatStoryboards() {
    ui::Storyboard::registerFactory(MessageCenterViewController::kStoryboardName,
                                    MessageCenterViewController::kIdentifier,
                                    [] { return std::make_shared<MessageCenterViewController>(); });
}
