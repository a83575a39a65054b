#pragma once

#include <filesystem>
#include <memory>

#include "app/shell/TTCacheUtil.h"
#include "platform/base/Coder.h"
#include "platform/ui/ApplicationDelegate.h"

class KVRUser;

// The application delegate: owns the main window and the current user for the life of the process, keeping the
// user in "com.kelvora.user.plist" in the documents folder.
//
// The user record belongs to the data model, which is built on top of this shell, so the delegate holds it as a
// keyed-archivable object and `user()` / `setUser()` are templates whose record type defaults to KVRUser: the
// code that reads the user includes KVRUser.h, and the shell needs no link to the model.
class AppDelegate : public ui::ApplicationDelegate {
public:
    static constexpr const char* kUserFileName = "com.kelvora.user.plist";

    // The shared application's delegate when it is an AppDelegate, else nullptr.
    static std::shared_ptr<AppDelegate> appDelegate();
    static std::filesystem::path applicationDocumentsDirectory();

    std::shared_ptr<ui::Window> window() const override { return window_; }
    void setWindow(std::shared_ptr<ui::Window> window) { window_ = std::move(window); }

    // The current user; read from its file when none is held (nothing when the file is missing or unreadable,
    // and then the next call reads again).
    template <class User = KVRUser>
    std::shared_ptr<User> user() {
        if (!user_) user_ = TTCacheUtil::objectFromFile<User>(kUserFileName);
        return std::static_pointer_cast<User>(user_);
    }

    // Holds the new user, then archives it, or removes the file for nothing. The write's result is not needed:
    // the held user stays current either way, and a failed write keeps the previous file.
    template <class User = KVRUser>
    void setUser(std::shared_ptr<User> user) {
        user_ = std::move(user);
        storeUser();
    }

private:
    void storeUser();

    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<base::Codable> user_;
};
