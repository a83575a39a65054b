#pragma once

#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/Error.h"
#include "platform/ui/Responder.h"

namespace ui {

class Application;
class Window;
struct LocalNotification;

// The app's side of the application: life-cycle events, URL hand-overs and notifications. Every method has an
// empty default. It ends the responder chain after the application.
class ApplicationDelegate : public Responder {
public:
    // Launch options may hold the push that started the app under "UIApplicationLaunchOptionsRemoteNotificationKey";
    // they are null for a plain launch.
    virtual bool didFinishLaunching(Application& application, const base::Json& options) {
        (void)application;
        (void)options;
        return true;
    }
    virtual void willResignActive(Application& application) { (void)application; }
    virtual void didEnterBackground(Application& application) { (void)application; }
    virtual void willEnterForeground(Application& application) { (void)application; }
    virtual void didBecomeActive(Application& application) { (void)application; }
    virtual void willTerminate(Application& application) { (void)application; }
    virtual void didReceiveMemoryWarning(Application& application) { (void)application; }

    // Another app handed over a URL. The default passes it to the one-argument form.
    virtual bool openURL(Application& application, const std::string& url, const std::string& sourceApplication,
                         const base::Json& annotation) {
        (void)sourceApplication;
        (void)annotation;
        return handleOpenURL(application, url);
    }
    virtual bool handleOpenURL(Application& application, const std::string& url) {
        (void)application;
        (void)url;
        return false;
    }

    // The device token's raw bytes.
    virtual void didRegisterForRemoteNotifications(Application& application, const std::string& deviceToken) {
        (void)application;
        (void)deviceToken;
    }
    virtual void didFailToRegisterForRemoteNotifications(Application& application, const Error& error) {
        (void)application;
        (void)error;
    }
    // The push payload (a JSON object; null when there is none).
    virtual void didReceiveRemoteNotification(Application& application, const base::Json& payload) {
        (void)application;
        (void)payload;
    }
    virtual void didReceiveLocalNotification(Application& application, const LocalNotification& notification) {
        (void)application;
        (void)notification;
    }

    // The app's main window, where the app keeps it; overlays of the whole app go there.
    virtual std::shared_ptr<Window> window() const { return nullptr; }
};

} // namespace ui
