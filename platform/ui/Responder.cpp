/*
 * Passes unhandled events along nextResponder and keeps track of the single first responder. A
 * handover asks the current holder to resign before the new one is recorded, and the hooks run
 * after the shared static pointer has changed.
 */
#include "platform/ui/Responder.h"

namespace ui {

Responder::~Responder() {
    // The static pointer outlives every responder, so it must not go on pointing at a destroyed
    // one.
    if (currentFirstResponder_ == this) currentFirstResponder_ = nullptr;
}

void Responder::touchesBegan(const std::vector<Touch>& touches, const Event& event) {
    if (Responder* next = nextResponder()) next->touchesBegan(touches, event);
}

void Responder::touchesMoved(const std::vector<Touch>& touches, const Event& event) {
    if (Responder* next = nextResponder()) next->touchesMoved(touches, event);
}

void Responder::touchesEnded(const std::vector<Touch>& touches, const Event& event) {
    if (Responder* next = nextResponder()) next->touchesEnded(touches, event);
}

void Responder::touchesCancelled(const std::vector<Touch>& touches, const Event& event) {
    if (Responder* next = nextResponder()) next->touchesCancelled(touches, event);
}

bool Responder::handleRoutedEvent(const std::string& name, const std::any& info) {
    Responder* next = nextResponder();
    return next ? next->handleRoutedEvent(name, info) : false;
}

bool Responder::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    if (Responder* current = currentFirstResponder_) {
        // A refusal stops the handover here, with the old responder still in place.
        if (!current->resignFirstResponder()) return false;
    }
    currentFirstResponder_ = this;
    didBecomeFirstResponder();
    return true;
}

bool Responder::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    if (!canResignFirstResponder()) return false;
    // Cleared before the hook, so isFirstResponder is already false inside
    // didResignFirstResponder.
    currentFirstResponder_ = nullptr;
    didResignFirstResponder();
    return true;
}

void Responder::forceResignFirstResponder() {
    if (!isFirstResponder()) return;
    currentFirstResponder_ = nullptr;
    didResignFirstResponder();
}

} // namespace ui
