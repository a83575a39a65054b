#include "app/chat/ChatViewController.h"

#include "platform/ui/View.h"

void ChatViewController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::fromRGB255(240, 240, 240));
    setBackButton();
}
