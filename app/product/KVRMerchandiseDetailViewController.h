#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/product/KVRProductDetailViewController.h"

class KVRMerchandizeSelectFrameView;

// The product page of accessory goods: the glasses page without the lens sheet, the lens-fitting test, the lens
// list and the prescription. Its panels are the accessory ones and its frame sheet shows colours only (reporting
// an empty size). The cart request sends the id as text with "is_ambitus" 0; the order line carries no lens and
// the checkout total is the unit price alone. The bar follows the chosen colour's sizes: a colour with no size in
// stock cannot be bought.
class KVRMerchandiseDetailViewController : public KVRProductDetailViewController {
public:
    std::string typeName() const override { return "KVRMerchandiseDetailViewController"; }

    // Registers this page as the one the accessory goods list opens.
    static void registerWithGoodsList();

protected:
    bool takesLenses() const override { return false; }
    std::shared_ptr<KVRDetailScrollView> makeConstantView() override;
    std::shared_ptr<KVRSideSheetView> makeFrameSheet() override;
    void fillFrameSheet(const base::Json& colorArr) override;
    std::optional<bool> stockWithoutSizeMatch(const base::Json& sizes) const override;
};
