/*
 * Holds the interface of a mall filter popup that keeps two sets of state side by side. The
 * confirmed set is `parameter_` with `selectBrandArray_`, the working set is `tempParameter_` with
 * `tempSelectBrandArray_`. The option groups report taps through handlers that take the tapped
 * button, while the brand tiles are supplied through the collection view overrides at the end of
 * the public part. An owner should set the parameter and the brands before presenting, since
 * either setter discards picks that were not confirmed.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/api/KVRMallParameter.h"
#include "app/mall/KVRMallButton.h"
#include "app/mall/KVRMallFilterButton.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

// A forward declaration is enough because brands appear here only behind shared pointers and
// references. Code that reads a brand's fields has to include its full header.
class KVRBrand;
namespace ui {
class ViewController;
}

// The older mall filter popup: brands, gender, price band, kind of glasses and frame size, with reset and
// confirm. The owner gives it the current parameter, the brands and itself as parent, presents it with the popup
// presenter and, once it has closed, reads `isConfirm`, `parameter` and `selectBrandArray`.
// Picks live in a working copy: they survive layout passes and unfolding, and reach `parameter` only on confirm.
class KVRFilterPopupView : public ui::View,
                           public ui::CollectionViewDataSource,
                           public ui::CollectionViewDelegateFlowLayout {
public:
    // The four option lists are static and returned by const reference, so they can be read
    // without a popup and callers cannot alter them.
    static const std::vector<std::string>& genderArray();
    static const std::vector<std::string>& priceArray();
    static const std::vector<std::string>& glassSpeciesArray();
    static const std::vector<std::string>& glassFrameUnitArray();

    explicit KVRFilterPopupView(const ui::Rect& frame);
    static std::shared_ptr<KVRFilterPopupView> create(const ui::Rect& frame);
    // A popup of 195 × 210 points.
    static std::shared_ptr<KVRFilterPopupView> defaultPopupView();
    std::string typeName() const override { return "KVRFilterPopupView"; }

    // Weak, so the popup does not keep the controller alive. Lock it before each use and allow for
    // an empty result.
    std::weak_ptr<ui::ViewController> parentVC;
    // Setting the parameter or the brands rebuilds the working state from the confirmed one.
    void setParameter(std::shared_ptr<KVRMallParameter> parameter);
    // Returns a reference to the popup's own pointer, which follows a later `setParameter`. Copy
    // the pointer to hold on to the present object.
    const std::shared_ptr<KVRMallParameter>& parameter() const { return parameter_; }
    // The vector becomes the popup's own, but the brand objects in it stay shared with the caller.
    void setBrandArray(std::vector<std::shared_ptr<KVRBrand>> brands);
    const std::vector<std::shared_ptr<KVRBrand>>& brandArray() const { return brandArray_; }
    void setSelectBrandArray(std::vector<std::shared_ptr<KVRBrand>> brands);
    const std::vector<std::shared_ptr<KVRBrand>>& selectBrandArray() const { return selectBrandArray_; }
    bool isConfirm() const { return isConfirm_; }
    // Refers to the live working copy, so what it shows can change with the next pick. Copy it if
    // a snapshot is needed.
    const KVRMallParameter& tempParameter() const { return tempParameter_; }
    const std::vector<std::shared_ptr<KVRBrand>>& tempSelectBrandArray() const { return tempSelectBrandArray_; }

    // Actions.
    void genderTouchDownAction(ui::Button& button);
    void priceTouchDownAction(ui::Button& button);
    void glassSpeciesTouchDownAction(ui::Button& button);
    void glassFrameSizeTouchDownAction(ui::Button& button);
    // Because the button is passed in, one handler can serve both `priceUnfoldButton_` and
    // `brandUnfoldButton_`.
    void unfoldAction(ui::Button& button);
    void cancelButtonClicked();
    void confirmButtonClicked();
    void leftViewTouchDownAction();
    void dismissAction();
    void dismissViewFadeAction();
    void dismissViewSlideAction();
    void dismissViewSpringAction();
    void dismissViewDropAction();

    // Views, for the owner's tests and scripts.
    std::shared_ptr<ui::Button> buttonInGroup(const std::shared_ptr<ui::View>& group, int tag) const;
    const std::shared_ptr<ui::View>& genderView() const { return genderView_; }
    const std::shared_ptr<ui::View>& priceView() const { return priceView_; }
    const std::shared_ptr<ui::View>& glassSpeciesView() const { return glassSpeciesView_; }
    const std::shared_ptr<ui::View>& glassFrameUnitView() const { return glassFrameUnitView_; }
    const std::shared_ptr<ui::View>& filterPriceView() const { return filterPriceView_; }
    const std::shared_ptr<ui::View>& filterBrandView() const { return filterBrandView_; }
    const std::shared_ptr<ui::Button>& priceUnfoldButton() const { return priceUnfoldButton_; }
    const std::shared_ptr<ui::Button>& brandUnfoldButton() const { return brandUnfoldButton_; }
    const std::shared_ptr<ui::Button>& resetButton() const { return resetButton_; }
    const std::shared_ptr<ui::Button>& confirmButton() const { return confirmButton_; }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return collectionView_; }

    void layoutSubviews() override;

    int numberOfItems(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

private:
    void p_initTempParameter();
    void p_initView();
    void p_initConstraint();
    // An empty optional in `value` means no value at all and is distinct from an empty string.
    void p_selectInGroup(const std::shared_ptr<ui::View>& group, const std::optional<std::string>& value,
                         const std::vector<std::string>& values, bool byPosition);
    void p_brandTapped(const std::shared_ptr<KVRBrand>& brand, bool selected);
    bool p_tempHolds(const KVRBrand& brand) const;
    void p_toggleInGroup(ui::Button& button);
    void p_close(int animation);
    // Each option pairs an int with its title. `action` is a member function pointer, so it fits
    // handlers taking a `ui::Button&`, such as `priceTouchDownAction`, but not
    // `confirmButtonClicked`, which takes nothing.
    std::shared_ptr<ui::View> p_makeGroup(const std::vector<std::pair<int, std::string>>& options,
                                         void (KVRFilterPopupView::*action)(ui::Button&));

    // Null until a parameter is set. The object is shared with whoever passed it in, so a write
    // through this pointer is seen there too.
    std::shared_ptr<KVRMallParameter> parameter_;
    std::vector<std::shared_ptr<KVRBrand>> brandArray_;
    std::vector<std::shared_ptr<KVRBrand>> selectBrandArray_;
    bool isConfirm_ = false;
    // Held by value, unlike `parameter_`, so that editing it leaves the confirmed object alone.
    KVRMallParameter tempParameter_;
    // A separate vector of the same brand objects: adding or removing an entry leaves
    // `selectBrandArray_` as it was, but changing a brand itself would show in both.
    std::vector<std::shared_ptr<KVRBrand>> tempSelectBrandArray_;
    // Layout can run many times for one popup, so whether the constraints exist has to be
    // remembered between passes.
    bool constraintsBuilt_ = false;
    double priceUnfoldHeight_ = 0;
    double brandUnfoldHeight_ = 0;
    // Price and brand each have their own flag and height, so one section can be unfolded while
    // the other stays folded. Both start folded.
    bool priceUnfolded_ = false;
    bool brandUnfolded_ = false;

    std::shared_ptr<ui::Button> leftView_;
    std::shared_ptr<ui::View> innerView_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::Label> genderLabel_;
    std::shared_ptr<ui::View> genderView_;
    std::shared_ptr<ui::View> filterPriceView_;
    std::shared_ptr<ui::Label> priceLabel_;
    std::shared_ptr<ui::Button> priceUnfoldButton_;
    std::shared_ptr<ui::View> priceView_;
    std::shared_ptr<ui::Label> speciesLabel_;
    std::shared_ptr<ui::View> glassSpeciesView_;
    std::shared_ptr<ui::Label> sizeLabel_;
    std::shared_ptr<ui::View> glassFrameUnitView_;
    std::shared_ptr<ui::View> filterBrandView_;
    std::shared_ptr<ui::Label> brandLabel_;
    std::shared_ptr<ui::Button> brandUnfoldButton_;
    std::shared_ptr<ui::CollectionView> collectionView_;
    std::shared_ptr<ui::Button> resetButton_;
    std::shared_ptr<ui::Button> confirmButton_;
};
