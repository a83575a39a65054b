#include "app/mall/KVRMallViewController.h"

#include "platform/ui/View.h"

void KVRMallViewController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    setTitle(kTitle);
    view()->setBackgroundColor(ui::Color::white());
}
