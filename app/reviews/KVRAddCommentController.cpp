#include "app/reviews/KVRAddCommentController.h"

#include "platform/ui/View.h"

void KVRAddCommentController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    setTitle(kTitle);
    view()->setBackgroundColor(ui::Color::white());
    setBackButton();
}
