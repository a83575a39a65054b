/*
 * Fits the common product page to accessory goods by supplying its own panels, its own colour
 * sheet and a stock test that takes a colour's sizes together. Registration gives the goods list a
 * closure that builds the page, so the list needs no knowledge of this class.
 */
#include "app/product/KVRMerchandiseDetailViewController.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"
#include "app/product/KVRMerchandiseListViewController.h"
#include "app/product/KVRMerchandizeScrollView.h"
#include "app/product/KVRMerchandizeSelectFrameView.h"

void KVRMerchandiseDetailViewController::registerWithGoodsList() {
    KVRMerchandiseListViewController::setProductPageFactory([](const std::string& proID) {
        auto page = std::make_shared<KVRMerchandiseDetailViewController>();
        page->setProID(proID);
        page->setHidesBottomBarWhenPushed(true);
        return page;
    });
}

std::shared_ptr<KVRDetailScrollView> KVRMerchandiseDetailViewController::makeConstantView() {
    return KVRMerchandizeScrollView::create();
}

std::shared_ptr<KVRSideSheetView> KVRMerchandiseDetailViewController::makeFrameSheet() {
    auto sheet = KVRMerchandizeSelectFrameView::create();
    // The page holds the sheet, so the sheet gets a weak pointer back; a strong one would keep
    // both alive.
    sheet->setSelectFrameDelegate(std::weak_ptr<KVRdetailSelectFrameDelegate>(sharedSelf()));
    return sheet;
}

void KVRMerchandiseDetailViewController::fillFrameSheet(const base::Json& colorArr) {
    // Does nothing while there is no sheet, or when the sheet is of another type.
    auto sheet = std::dynamic_pointer_cast<KVRMerchandizeSelectFrameView>(selectFrameSheet_);
    if (!sheet) return;
    sheet->setColorArr(colorArr);
    sheet->setDefaultColorId(defaultColorId_);
    sheet->setDefaultSizeId(defaultSizeId_);
}

// Stocks of 0, 0 and 3 give true; an empty list gives false. The result here is never left empty.
std::optional<bool> KVRMerchandiseDetailViewController::stockWithoutSizeMatch(const base::Json& sizes) const {
    // The colour sheet reports no size: the colour can be bought when any of its sizes is in stock.
    for (const auto& size : sizes) {
        if (size.is_object() && api::readInteger(size, "stock") != 0) return true;
    }
    return false;
}
