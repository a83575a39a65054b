#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/mall/FilterButton.h"
#include "app/mall/HomeDropViewDelegate.h"
#include "platform/base/Json.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

// The drop-down filter of the older price-tier home and its result list: four groups of options (gender, type,
// frame, material) with at most one choice each, a clear and a confirm button. It fades in, in an overlay window
// at alert level just below the owner's 64-point top bar, over a dimmed area that closes it when tapped.
//
// Ownership: the owner keeps the panel; the overlay window holds the panel and the mask only while the panel is
// shown, and the panel only watches the window (the application keeps a visible window), so neither keeps the
// other alive and a panel whose owner is gone leaves no window behind. The window never becomes key.
class HomeDropView : public ui::View {
public:
    static constexpr const char* kGenderKey = "FilterGender";
    static constexpr const char* kTypeKey = "FilterType";
    static constexpr const char* kFrameKey = "FilterFrame";
    static constexpr const char* kMaterialKey = "FilterMaterial";
    static constexpr int kClearTag = 12;
    static constexpr int kSureTag = 13;
    static constexpr int kMaskTag = 14;
    static constexpr double kPanelHeight = 380;
    static constexpr double kTopBarHeight = 64;
    static constexpr double kAnimateDuration = 0.2;

    // One option button: outlet name (also its accessibility identifier), title, group key, code, row top and
    // column (1 or 2).
    struct Option {
        const char* outlet;
        const char* title;
        const char* key;
        unsigned code;
        double rowTop;
        int column;
    };
    // The twelve options; an option's tag is its position.
    static const std::array<Option, 12>& options();
    // The four group keys in table order.
    static const std::array<const char*, 4>& groupKeys();
    // The four keys with 0.
    static base::Json zeroFilterDictionary();
    // The code under `key`: the value's integer reading when it is a number or a text and not negative; 0 for
    // anything else or a missing key.
    static unsigned long long codeOf(const base::Json& filterDict, const char* key);

    HomeDropView();
    ~HomeDropView() override;
    // Builds the panel, its content and its (transparent) overlay window.
    static std::shared_ptr<HomeDropView> create();
    std::string typeName() const override { return "HomeDropView"; }

    // Opens the panel showing the dictionary's codes; ignored while a fade runs.
    void showWithFilterDict(const base::Json& filterDict);
    // Closes the panel without handing anything back. Ignored while fading out; a running fade-in is cancelled
    // and turned into the fade-out, so an owner that leaves during the fade-in leaves no panel.
    void hide();
    // Takes the panel off the screen at once (no fade, nothing handed back): for an owner that goes away.
    void dismissNow();

    void setDelegate(const std::shared_ptr<HomeDropViewDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<HomeDropViewDelegate> delegate() const { return delegate_.lock(); }

    // Option taps, one per option in table order; `optionClicked` takes the position.
    void optionClicked(std::size_t index);
    void maleButtonClicked() { optionClicked(0); }
    void femaleButtonClicked() { optionClicked(1); }
    void frameButtonClicked() { optionClicked(2); }
    void sunnyButtonClicked() { optionClicked(3); }
    void fullButtonClicked() { optionClicked(4); }
    void halfButtonClicked() { optionClicked(5); }
    void zeroButtonClicked() { optionClicked(6); }
    void eyeBrowButtonClicked() { optionClicked(7); }
    void plankButtonClicked() { optionClicked(8); }
    void tr90ButtonClicked() { optionClicked(9); }
    void tiMetalButtonClicked() { optionClicked(10); }
    void metalButtonClicked() { optionClicked(11); }
    void clearButtonClicked();
    void sureButtonClicked();
    void maskButtonClicked();

    const base::Json& filterDict() const { return filterDict_; }
    bool isAnimating() const { return isAnimating_; }
    bool isDropDown() const { return isDropDown_; }
    double animateDuration() const { return animateDuration_; }
    // The overlay window, made (transparent, not key) when there is none.
    std::shared_ptr<ui::Window> keyWindow();
    // The overlay window when there is one, without making it.
    std::shared_ptr<ui::Window> existingWindow() const { return keyWindow_.lock(); }
    const std::vector<std::shared_ptr<FilterButton>>& buttonArray() const { return buttonArray_; }
    const std::shared_ptr<ui::Button>& clearButton() const { return clearButton_; }
    const std::shared_ptr<ui::Button>& sureButton() const { return sureButton_; }
    const std::shared_ptr<ui::Button>& maskButton() const { return maskButton_; }
    const std::vector<std::shared_ptr<ui::Label>>& labelArray() const { return labelArray_; }

private:
    void p_createUI();
    void p_reCreateUI();
    void p_clearFilterDictionary();
    void p_handBack(const std::shared_ptr<ui::Button>& button);
    void p_putIntoWindow(const std::shared_ptr<ui::Window>& window);
    void p_takeOffScreen();

    base::Json filterDict_;
    std::weak_ptr<HomeDropViewDelegate> delegate_;
    std::weak_ptr<ui::Window> keyWindow_;
    double animateDuration_ = kAnimateDuration;
    bool isAnimating_ = false;
    bool isDropDown_ = false;
    // A fade-out is running.
    bool closing_ = false;
    // Each fade carries the number it started with; a later show, hide or dismissal makes its completion a no-op.
    std::uint64_t fadeGeneration_ = 0;

    std::vector<std::shared_ptr<ui::Label>> labelArray_;
    std::vector<std::shared_ptr<ui::View>> separators_;
    std::vector<std::shared_ptr<FilterButton>> buttonArray_;
    std::shared_ptr<ui::Button> clearButton_;
    std::shared_ptr<ui::Button> sureButton_;
    std::shared_ptr<ui::Button> maskButton_;
};
