#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace ui {

class Label;
class TextHud;

enum class TextHudStyle { ExtraLight, Light, Dark };
enum class TextHudIndicator { None, Spinner };
enum class TextHudPosition { Center, TopCenter, BottomCenter };
enum class TextHudInteraction { BlockAllTouches, BlockTouchesOnHudView, BlockNoTouches };

// Told when a text HUD comes and goes; every method is optional. Held weakly.
class TextHudDelegate {
public:
    virtual ~TextHudDelegate() = default;
    virtual void willPresent(TextHud& hud) { (void)hud; }
    virtual void didPresent(TextHud& hud) { (void)hud; }
    virtual void willDismiss(TextHud& hud) { (void)hud; }
    virtual void didDismiss(TextHud& hud) { (void)hud; }
};

// The simpler HUD: a styled box holding an optional spinner above a text, placed at the centre or near the top or
// bottom of its view (inside `marginInsets`). Dismissing removes it from its view when the fade ends on the clock.
class TextHud : public View {
public:
    static constexpr double kAnimationDuration = 0.4;

    explicit TextHud(TextHudStyle style = TextHudStyle::Dark);
    ~TextHud() override;
    static std::shared_ptr<TextHud> create(TextHudStyle style = TextHudStyle::Dark);
    std::string typeName() const override { return "TextHud"; }

    // The HUDs of this kind that are direct subviews of the view, bottom first.
    static std::vector<std::shared_ptr<TextHud>> allHudsIn(const std::shared_ptr<View>& view);

    TextHudStyle style() const { return style_; }
    std::shared_ptr<Label> textLabel();
    const std::string& text() const;
    void setText(const std::string& text);
    void setFont(const Font& font);
    TextHudIndicator indicator() const { return indicator_; }
    void setIndicator(TextHudIndicator indicator);
    TextHudPosition position() const { return position_; }
    void setPosition(TextHudPosition position);
    EdgeInsets marginInsets() const { return marginInsets_; }
    void setMarginInsets(const EdgeInsets& insets);
    TextHudInteraction interaction() const { return interaction_; }
    void setInteraction(TextHudInteraction interaction);
    void setDelegate(std::weak_ptr<TextHudDelegate> delegate) { delegate_ = std::move(delegate); }

    // Covers the view (nothing for a null view).
    void showInView(const std::shared_ptr<View>& view, bool animated = true);
    void dismiss(bool animated = true);
    // Dismisses when the clock passes `delay` seconds.
    void dismissAfterDelay(double delay, bool animated = true);
    bool isVisible() const { return visible_; }
    Rect boxFrame() const;

    std::string displayedText() const override { return text(); }
    std::shared_ptr<View> hitTest(Point point, const Event* event = nullptr) override;
    void layoutSubviews() override;
    void setFrame(const Rect& frame) override;

private:
    void ensureParts();
    void arrange();
    void finishDismiss();

    TextHudStyle style_;
    TextHudIndicator indicator_ = TextHudIndicator::Spinner;
    TextHudPosition position_ = TextHudPosition::Center;
    EdgeInsets marginInsets_{20, 20, 20, 20};
    TextHudInteraction interaction_ = TextHudInteraction::BlockAllTouches;
    std::weak_ptr<TextHudDelegate> delegate_;
    bool visible_ = false;
    std::uint64_t generation_ = 0;
    std::shared_ptr<View> box_;
    std::shared_ptr<View> spinner_;
    std::shared_ptr<Label> label_;
};

} // namespace ui
