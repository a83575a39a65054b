#include "app/account/AccountStoryboards.h"

#include "app/account/MineViewController.h"
#include "platform/ui/Storyboard.h"

void registerAccountStoryboards() {
    ui::Storyboard::registerFactory(MineViewController::kStoryboardName, MineViewController::kIdentifier,
                                    [] { return std::make_shared<MineViewController>(); });
}
