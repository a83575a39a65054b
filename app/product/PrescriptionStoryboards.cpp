#include "app/product/PrescriptionStoryboards.h"

#include "app/product/AddOptometryListViewController.h"
#include "app/product/OptometryListViewController.h"
#include "platform/ui/Storyboard.h"

void registerPrescriptionStoryboards() {
    OptometryListViewController::registerUserData();
    ui::Storyboard::registerFactory(OptometryListViewController::kStoryboardName,
                                    OptometryListViewController::kIdentifier,
                                    [] { return std::make_shared<OptometryListViewController>(); });
    ui::Storyboard::registerFactory(OptometryListViewController::kStoryboardName,
                                    AddOptometryListViewController::kIdentifier,
                                    [] { return std::make_shared<AddOptometryListViewController>(); });
}
