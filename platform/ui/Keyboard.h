#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Geometry.h"

namespace ui {

class View;

// The on-screen keyboard: it rises when a text input becomes first responder and falls when none is left, and
// says so through base::NotificationCenter::defaultCenter() with the keyboard's begin and end frames (screen
// coordinates, ui::Rect in the user info) and the animation time (double).
class Keyboard {
public:
    static constexpr const char* kWillShowNotification = "UIKeyboardWillShowNotification";
    static constexpr const char* kDidShowNotification = "UIKeyboardDidShowNotification";
    static constexpr const char* kWillHideNotification = "UIKeyboardWillHideNotification";
    static constexpr const char* kDidHideNotification = "UIKeyboardDidHideNotification";
    static constexpr const char* kWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
    static constexpr const char* kDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
    static constexpr const char* kFrameBeginKey = "UIKeyboardFrameBeginUserInfoKey";
    static constexpr const char* kFrameEndKey = "UIKeyboardFrameEndUserInfoKey";
    static constexpr const char* kAnimationDurationKey = "UIKeyboardAnimationDurationUserInfoKey";
    static constexpr double kHeight = 216;
    static constexpr double kAnimationDuration = 0.25;

    static Keyboard& shared();

    // Text inputs call these when they gain or lose first-responder status. Losing it is settled on the next
    // loop turn, so moving from one field to the next keeps the keyboard up.
    void inputDidBeginEditing(View& input);
    void inputDidEndEditing(View& input);
    // Compares the current first responder with the keyboard's state and raises the notifications for a change.
    void update();
    // Follows the begin/end-editing notifications of text fields and text views on the default centre, so the
    // keyboard moves without the inputs calling in (the application starts this at launch).
    void startObserving();

    bool isVisible() const { return visible_; }
    // The input mode's primary language, as the phone reports it ("zh-Hans", "en-US", "emoji" for the emoji
    // keyboard); nothing when the input mode reports none. Tests switch it like a user switches keyboards.
    static constexpr const char* kDefaultPrimaryLanguage = "zh-Hans";
    const std::optional<std::string>& primaryLanguage() const { return primaryLanguage_; }
    void setPrimaryLanguage(std::optional<std::string> language) { primaryLanguage_ = std::move(language); }
    // On screen when visible, just below the screen otherwise.
    Rect frame() const;

    void resetForTesting() {
        visible_ = false;
        observers_.clear();
        primaryLanguage_ = kDefaultPrimaryLanguage;
    }

private:
    Keyboard() = default;
    Rect shownFrame() const;
    Rect hiddenFrame() const;
    void post(bool showing);

    bool visible_ = false;
    std::optional<std::string> primaryLanguage_ = std::string(kDefaultPrimaryLanguage);
    std::vector<base::ObserverToken> observers_;
};

} // namespace ui
