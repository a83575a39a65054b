#include "app/cart/Cart3ViewController.h"

#include "platform/ui/View.h"

void Cart3ViewController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    setTitle(kTitle);
    view()->setBackgroundColor(ui::Color::white());
}
