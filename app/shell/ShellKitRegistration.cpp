/*
 * Registers the factories by which storyboard and nib names of this shell turn into objects, and
 * installs the control event interval. It has to run before the first of these names is looked up.
 */
#include "app/shell/ShellKitRegistration.h"

#include "app/shell/HomeWebViewController.h"
#include "app/shell/LvInputView.h"
#include "app/shell/TTPickerCell.h"
#include "app/shell/UIControlAcceptEventInterval.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Storyboard.h"

void registerShellKitStoryboards() {
    ui::Storyboard::registerFactory(HomeWebViewController::kStoryboardName, HomeWebViewController::kIdentifier,
                                    [] { return std::make_shared<HomeWebViewController>(); });
    ui::Nib::registerFactory(TTPickerCell::kNibName, [] { return std::make_shared<TTPickerCell>(); });
    // Unlike the two above, this view comes from its own makeFromNib instead of a bare
    // make_shared.
    ui::Nib::registerFactory(LvInputView::kNibName, [] { return LvInputView::makeFromNib(); });
    UIControlAcceptEventInterval::install();
}
