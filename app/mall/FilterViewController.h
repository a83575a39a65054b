#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/kit/KVRPageTrackingViewController.h"
#include "app/mall/FilterBorderButton.h"
#include "app/mall/FilterCodes.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

// The home screen's filter panel: at most one option in each of five groups (gender, kind of goods, frame type,
// frame material, colour); confirming pushes the filter result list for the chosen codes, titled with the chosen
// options. Storyboard "Filter", identifier "FilterViewController".
class FilterViewController : public KVRPageTrackingViewController {
public:
    static constexpr const char* kStoryboardName = "Filter";
    static constexpr const char* kIdentifier = "FilterViewController";

    std::string typeName() const override { return "FilterViewController"; }

    void setImage(std::shared_ptr<ui::Image> image) { image_ = std::move(image); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // The option action of the button at `index` of the fixed order.
    void optionTapped(std::size_t index);
    // Taps the option whose outlet is `outlet`; false for an unknown name.
    bool optionTapped(const std::string& outlet);
    void clearButton();
    virtual void sureButton();
    virtual void backButtonClicked();

    unsigned code(FilterCodes::Group group) const { return codes_.code(group); }
    const FilterCodes& codes() const { return codes_; }
    const nlohmann::json& filterDict() const { return filterDict_; }
    const std::vector<std::shared_ptr<FilterBorderButton>>& filterButtonArray() const { return filterButtonArray_; }
    // The chosen options' titles in button order, each followed by two spaces.
    std::string p_getFilterString() const;

    // The picture behind the panel.
    const std::shared_ptr<ui::ImageView>& maskImageView() const { return maskImageView_; }
    // The panel itself: top bar, options, clear and confirm; it fills the screen here.
    const std::shared_ptr<ui::View>& panelView() const { return panelView_; }

protected:
    void setFilterDict(nlohmann::json dict) { filterDict_ = std::move(dict); }
    // Where the panel lies in the view; the whole view here.
    virtual ui::Rect panelFrame();
    // The option, clear, confirm and back controls act only while this holds.
    virtual bool acceptsTaps() const { return true; }
    // The debug line of a confirm: the five codes under their result keys.
    void p_logCodes() const;

private:
    void p_initData();

    std::shared_ptr<ui::Image> image_;
    FilterCodes codes_;
    nlohmann::json filterDict_ = nlohmann::json::object();
    std::vector<std::shared_ptr<FilterBorderButton>> filterButtonArray_;

    std::shared_ptr<ui::ImageView> maskImageView_;
    std::shared_ptr<ui::View> panelView_;
    std::shared_ptr<ui::View> topBar_;
    std::shared_ptr<ui::Button> backButton_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::vector<std::shared_ptr<ui::Label>> groupLabels_;
    std::shared_ptr<ui::Button> clearButton_;
    std::shared_ptr<ui::Button> sureButton_;
};
