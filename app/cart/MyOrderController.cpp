#include "app/cart/MyOrderController.h"

#include "platform/ui/View.h"

void MyOrderController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    setTitle(kTitle);
    view()->setBackgroundColor(ui::Color::white());
}
