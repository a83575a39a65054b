#pragma once

#include "platform/ui/Event.h"

#include <any>
#include <string>
#include <vector>

namespace ui {

// Base of everything that takes part in event handling: views, view controllers, the window and the application.
// Events a responder does not handle climb to `nextResponder()`.
class Responder {
public:
    Responder() = default;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    virtual ~Responder();

    // The next link of the chain, or nullptr at its end. The pointer is valid for the current call only.
    virtual Responder* nextResponder() const { return nullptr; }

    // Default touch handling passes the touches up the chain.
    virtual void touchesBegan(const std::vector<Touch>& touches, const Event& event);
    virtual void touchesMoved(const std::vector<Touch>& touches, const Event& event);
    virtual void touchesEnded(const std::vector<Touch>& touches, const Event& event);
    virtual void touchesCancelled(const std::vector<Touch>& touches, const Event& event);

    // A named event that climbs the chain until a responder handles it (returns true). The default passes it on.
    virtual bool handleRoutedEvent(const std::string& name, const std::any& info);

    // At most one responder is first responder at a time (the one receiving typed text).
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    // Asks the current first responder to resign first; false when either side refuses.
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    // Resigns without asking canResignFirstResponder (a forced endEditing).
    void forceResignFirstResponder();
    bool isFirstResponder() const { return currentFirstResponder_ == this; }
    static Responder* currentFirstResponder() { return currentFirstResponder_; }

protected:
    // Called after the responder gained or lost first-responder status.
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}

private:
    static inline Responder* currentFirstResponder_ = nullptr;
};

} // namespace ui
