#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace ui {

class ActivityIndicatorView;
class Label;
class ProgressHud;

enum class ProgressHudMode { Indeterminate, Determinate, Text, CustomView };

class ProgressHudDelegate {
public:
    virtual ~ProgressHudDelegate() = default;
    virtual void hudWasHidden(ProgressHud& hud) { (void)hud; }
};

// A progress overlay covering its view: a rounded box in the middle with a spinner (or a custom view, or nothing)
// above a label and a details label. Hiding fades it out; the hidden callbacks (delegate, completion block) run
// when the fade ends on the clock, and it leaves its view then when `removeFromSuperViewOnHide` is set.
class ProgressHud : public View {
public:
    static constexpr double kAnimationDuration = 0.3;

    explicit ProgressHud(const Rect& frame = {});
    ~ProgressHud() override;
    // A HUD covering `view` (not yet added).
    static std::shared_ptr<ProgressHud> create(const std::shared_ptr<View>& view);
    std::string typeName() const override { return "ProgressHud"; }

    // Adds a new HUD to the view, shows it and returns it (nullptr for a null view).
    static std::shared_ptr<ProgressHud> showAddedTo(const std::shared_ptr<View>& view, bool animated);
    // Hides the topmost HUD of the view (removing it when hidden); false when there is none.
    static bool hideFor(const std::shared_ptr<View>& view, bool animated);
    // Hides every HUD of the view; returns how many.
    static std::size_t hideAllFor(const std::shared_ptr<View>& view, bool animated);
    // The HUDs that are direct subviews of the view, bottom first.
    static std::vector<std::shared_ptr<ProgressHud>> allHudsFor(const std::shared_ptr<View>& view);

    ProgressHudMode mode() const { return mode_; }
    void setMode(ProgressHudMode mode);
    const std::string& labelText() const { return labelText_; }
    void setLabelText(std::string text);
    const std::string& detailsLabelText() const { return detailsText_; }
    void setDetailsLabelText(std::string text);
    const Font& labelFont() const { return labelFont_; }
    void setLabelFont(const Font& font);
    std::shared_ptr<View> customView() const { return customView_; }
    void setCustomView(std::shared_ptr<View> view);
    // The box colour; dark translucent by default.
    const Color& color() const { return color_; }
    void setColor(const Color& color);
    double progress() const { return progress_; }
    void setProgress(double progress);
    bool dimBackground() const { return dimBackground_; }
    void setDimBackground(bool dim);
    bool removeFromSuperViewOnHide() const { return removeOnHide_; }
    void setRemoveFromSuperViewOnHide(bool remove) { removeOnHide_ = remove; }
    double margin() const { return margin_; }
    void setMargin(double margin);
    // How far the box sits below the centre of the HUD (above it for a negative offset).
    double yOffset() const { return yOffset_; }
    void setYOffset(double offset);

    void setDelegate(std::weak_ptr<ProgressHudDelegate> delegate) { delegate_ = std::move(delegate); }
    void setCompletionBlock(std::function<void()> block) { completion_ = std::move(block); }

    void show(bool animated);
    void hide(bool animated);
    // Hides when the clock passes `delay` seconds.
    void hide(bool animated, double delay);
    // Shown and not yet hidden.
    bool isShowing() const { return showing_; }
    // The box's frame in the HUD's coordinates.
    Rect boxFrame() const { return box_ ? box_->frame() : Rect{}; }
    std::shared_ptr<Label> label() const { return label_; }
    std::shared_ptr<Label> detailsLabel() const { return detailsLabel_; }

    std::string displayedText() const override { return labelText_; }
    void layoutSubviews() override;
    void setFrame(const Rect& frame) override;

private:
    void ensureParts();
    void rebuildIndicator();
    void arrange();
    void done();

    ProgressHudMode mode_ = ProgressHudMode::Indeterminate;
    std::string labelText_;
    std::string detailsText_;
    Font labelFont_ = Font::boldSystemFont(16);
    std::shared_ptr<View> customView_;
    Color color_ = Color::black().withAlpha(0.8);
    double progress_ = 0;
    bool dimBackground_ = false;
    bool removeOnHide_ = false;
    double margin_ = 20;
    double yOffset_ = 0;
    std::weak_ptr<ProgressHudDelegate> delegate_;
    std::function<void()> completion_;
    bool showing_ = false;
    std::uint64_t hideGeneration_ = 0;

    std::shared_ptr<View> box_;
    std::shared_ptr<View> indicator_;
    std::shared_ptr<Label> label_;
    std::shared_ptr<Label> detailsLabel_;
};

} // namespace ui
