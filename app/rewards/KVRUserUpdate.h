#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

class KVRUser;

namespace ui {
class ViewController;
}

// How the profile screens change the current user: each sends "user/update" with the one field it edits and makes
// the user object of the reply the current user, signed in as the user it replaces. A success (code 1) without a
// user object is still a success, but the held user stays: it is never replaced by an empty one.
struct KVRUserUpdate {
    static constexpr const char* kUpdatePath = "user/update";
    static constexpr const char* kDetailPath = "user/detail";
    // Shown for a refused reply that brings no message of its own.
    static constexpr const char* kNoDataText = "加载失败，请稍后重试";

    // The application delegate's user (nullptr without one).
    static std::shared_ptr<KVRUser> currentUser();

    // Whether a change is told to the user centre ("KVRMineLoadViewInfo"): the user reload and the nickname are; the
    // birthday, the gender and the avatar's update are not (the avatar's upload tells it, and the user centre reloads
    // when it comes into view).
    enum class TellMine { Yes, No };

    // Makes the user object `data` the current user with the signed-in flag of the user it replaces, then posts
    // "KVRMineLoadViewInfo" as told. False, changing nothing, when `data` is not an object.
    static bool replaceCurrentUser(const base::Json& data, TellMine tell = TellMine::Yes);

    // The reply's "data" when the reply is a success (code 1) carrying a user object; nullptr otherwise.
    static const base::Json* userData(const base::Json& reply);
    // The reply's "message" text, when it has one that is not empty.
    static std::optional<std::string> message(const base::Json& reply);

    // Posts "user/update" with `fields` behind `screen`'s loading overlay. A success replaces the current user with
    // the reply's (keeping it when the reply has none), tells the user centre as `tell` says and calls `updated`; a
    // refusal shows the reply's message (kNoDataText without one) as a toast; a transport failure ends in the
    // screen's network-failure toast. `finished` runs after every outcome, before `updated`.
    static void send(ui::ViewController& screen, const base::Json& fields, TellMine tell,
                     std::function<void()> updated, std::function<void()> finished = {});
};
