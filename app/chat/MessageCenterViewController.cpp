#include "app/chat/MessageCenterViewController.h"

#include "platform/ui/View.h"

void MessageCenterViewController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    setTitle(kTitle);
    view()->setBackgroundColor(ui::Color::white());
    setBackButton();
}
