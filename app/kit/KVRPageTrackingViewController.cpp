/*
 * Ends editing in the key window when a screen loads, and brackets each appearance of the screen
 * with the begin and end of an analytics page view.
 */
#include "app/kit/KVRPageTrackingViewController.h"

#include "app/kit/KVRPageViewReporting.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

void KVRPageTrackingViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    if (auto window = ui::Application::shared().keyWindow()) window->endEditing(true);
}

void KVRPageTrackingViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // An unset pageTrackingID is filled in by this call.
    KVRPageViewReporting::begin(pageTrackingID, *this);
}

void KVRPageTrackingViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    KVRPageViewReporting::end(pageTrackingID, *this);
}
