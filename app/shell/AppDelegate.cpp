/*
 * Finds the application's delegate and keeps the user's file in step with the held user.
 */
#include "app/shell/AppDelegate.h"

#include "platform/ui/Application.h"

std::shared_ptr<AppDelegate> AppDelegate::appDelegate() {
    return std::dynamic_pointer_cast<AppDelegate>(ui::Application::shared().delegate());
}

std::filesystem::path AppDelegate::applicationDocumentsDirectory() { return TTCacheUtil::documentDirectory(); }

void AppDelegate::storeUser() {
    if (user_) {
        TTCacheUtil::writeObject(user_.get(), kUserFileName);
    } else {
        // A file left here would bring the old user back, because user() reads it whenever none is
        // held.
        TTCacheUtil::removeObjectForName(kUserFileName);
    }
}
