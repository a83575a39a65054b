#include "app/chat/ChatStoryboards.h"

#include "app/account/KVRSignInSupport.h"
#include "app/chat/MessageCenterViewController.h"
#include "app/chat/TTInstantMessage.h"
#include "platform/ui/Storyboard.h"

void registerChatStoryboards() {
    ui::Storyboard::registerFactory(MessageCenterViewController::kStoryboardName,
                                    MessageCenterViewController::kIdentifier,
                                    [] { return std::make_shared<MessageCenterViewController>(); });
    // A sign-in on the account screens signs the new member in to the chat service.
    KVRSignInSupport::setChatSignIn([](const std::string& userIMID, const std::string& userIMPassword) {
        TTInstantMessage::sharedInstantMessage().easeMobLoginWithUserName(userIMID, userIMPassword);
    });
}
