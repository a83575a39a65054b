#include "app/kit/KitStoryboards.h"

#include "app/kit/HomeWebViewController.h"
#include "app/kit/LvInputView.h"
#include "app/kit/TTPickerCell.h"
#include "app/kit/UIControlAcceptEventInterval.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Storyboard.h"

void registerKitStoryboards() {
    ui::Storyboard::registerFactory(HomeWebViewController::kStoryboardName, HomeWebViewController::kIdentifier,
                                    [] { return std::make_shared<HomeWebViewController>(); });
    ui::Nib::registerFactory(TTPickerCell::kNibName, [] { return std::make_shared<TTPickerCell>(); });
    ui::Nib::registerFactory(LvInputView::kNibName, [] { return LvInputView::makeFromNib(); });
    UIControlAcceptEventInterval::install();
}
