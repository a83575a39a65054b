#include "app/account/MineViewController.h"

#include "platform/ui/View.h"

void MineViewController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    setTitle(kTitle);
    view()->setBackgroundColor(ui::Color::white());
}
