#include "app/reviews/KVRProCommentViewController.h"

#include "platform/ui/View.h"

void KVRProCommentViewController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    setTitle(kTitle);
    view()->setBackgroundColor(ui::Color::white());
    setBackButton();
}
