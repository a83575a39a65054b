/*
 * Connects storyboard names and identifiers to functions that create the prescription screens. It
 * has to run before a screen is requested by name. Each factory call makes a new controller, so
 * screens opened this way share no instance.
 */
#include "app/product/PrescriptionStoryboards.h"

#include "app/product/AddOptometryListViewController.h"
#include "app/product/GlassSelectedViewController.h"
#include "app/product/GlassUploadViewController.h"
#include "app/product/OptometryListViewController.h"
#include "platform/ui/Storyboard.h"

void registerPrescriptionStoryboards() {
    // User data is hooked up here too, so clearing on a user change doesn't depend on the list
    // having been opened.
    OptometryListViewController::registerUserData();
    ui::Storyboard::registerFactory(OptometryListViewController::kStoryboardName,
                                    OptometryListViewController::kIdentifier,
                                    [] { return std::make_shared<OptometryListViewController>(); });
    // The editor shares the list's storyboard name; its identifier tells the two apart.
    ui::Storyboard::registerFactory(OptometryListViewController::kStoryboardName,
                                    AddOptometryListViewController::kIdentifier,
                                    [] { return std::make_shared<AddOptometryListViewController>(); });
    ui::Storyboard::registerFactory(GlassSelectedViewController::kStoryboardName, GlassSelectedViewController::kIdentifier,
                                    [] { return std::make_shared<GlassSelectedViewController>(); });
    ui::Storyboard::registerFactory(GlassUploadViewController::kStoryboardName, GlassUploadViewController::kIdentifier,
                                    [] { return std::make_shared<GlassUploadViewController>(); });
}
