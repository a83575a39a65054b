#include "app/home/KVRHomeViewController.h"

#include "platform/ui/View.h"

void KVRHomeViewController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    setTitle(kTitle);
    view()->setBackgroundColor(ui::Color::white());
}
