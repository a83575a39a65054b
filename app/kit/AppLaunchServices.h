#pragma once

#include <memory>
#include <string>

#include "platform/base/Json.h"

namespace sdk::im {
struct Message;
using MessagePtr = std::shared_ptr<Message>;
} // namespace sdk::im

namespace ui {
class Application;
struct Error;
struct LocalNotification;
} // namespace ui

class AppDelegate;

// The work of the application delegate that needs the server client or the subsystems' screens: the start-up
// sequence, the user restore, the push token, push and message routing, URL hand-over and the object store. The
// kit cannot link those libraries, so the start-up library installs an implementation on the delegate when the
// app is made. Every method has an empty default, which is what a delegate without services does.
class AppLaunchServices {
public:
    virtual ~AppLaunchServices() = default;

    virtual bool didFinishLaunching(AppDelegate& delegate, ui::Application& application, const base::Json& options) {
        (void)delegate;
        (void)application;
        (void)options;
        return true;
    }
    virtual void loadUser() {}
    // The current user was replaced (restored, signed in, bound, signed out, edited); the new one is held.
    virtual void didReplaceUser(AppDelegate& delegate) { (void)delegate; }

    // Raw token bytes from the push service.
    virtual void didRegisterForRemoteNotifications(const std::string& deviceToken) { (void)deviceToken; }
    virtual void didFailToRegisterForRemoteNotifications(const ui::Error& error) { (void)error; }

    virtual void didReceiveRemoteNotification(ui::Application& application, const base::Json& payload) {
        (void)application;
        (void)payload;
    }
    virtual void didReceiveNotification(const base::Json& payload) { (void)payload; }
    virtual void didReceiveLocalNotification(const ui::LocalNotification& notification) { (void)notification; }
    virtual void didReceiveMessage(const sdk::im::MessagePtr& message) { (void)message; }
    virtual void showNotificationWithMessage(const sdk::im::Message& message) { (void)message; }
    virtual void playSoundAndVibration() {}

    virtual bool handleOpenURL(const std::string& url) {
        (void)url;
        return false;
    }
    virtual bool openURL(const std::string& url, const std::string& sourceApplication, const base::Json& annotation) {
        (void)url;
        (void)sourceApplication;
        (void)annotation;
        return true;
    }

    virtual void saveContext() {}
};
