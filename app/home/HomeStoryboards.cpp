#include "app/home/HomeStoryboards.h"

#include "app/home/KVRHomeViewController.h"
#include "platform/ui/Storyboard.h"

void registerHomeStoryboards() {
    ui::Storyboard::registerFactory(KVRHomeViewController::kStoryboardName, KVRHomeViewController::kIdentifier,
                                    [] { return std::make_shared<KVRHomeViewController>(); });
}
