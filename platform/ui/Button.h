#pragma once

#include "platform/ui/AttributedString.h"
#include "platform/ui/Control.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <map>
#include <optional>
#include <string>

namespace ui {

enum class ButtonType { Custom, System, DetailDisclosure, InfoLight, InfoDark, ContactAdd };

// A control with a title and an image, each kept per state (normal, highlighted, selected, disabled and their
// combinations). A state without its own value uses the selected state's when it includes Selected, else the
// normal state's.
//
// Layout: the content rectangle is the bounds inset by `contentEdgeInsets`; the image and the title sit side by
// side within it (image first), placed by the content alignment; then each is moved by its own edge insets.
// Subclasses can override titleRectForContentRect/imageRectForContentRect to place them freely.
class Button : public Control {
public:
    explicit Button(ButtonType type = ButtonType::Custom, const Rect& frame = {});
    static std::shared_ptr<Button> create(ButtonType type = ButtonType::Custom, const Rect& frame = {});
    std::string typeName() const override { return "Button"; }

    ButtonType buttonType() const { return type_; }

    // --- Per-state values.
    void setTitle(std::optional<std::string> title, ControlState state = ControlState::Normal);
    std::optional<std::string> title(ControlState state = ControlState::Normal) const;
    void setAttributedTitle(std::optional<AttributedString> title, ControlState state = ControlState::Normal);
    std::optional<AttributedString> attributedTitle(ControlState state = ControlState::Normal) const;
    void setTitleColor(std::optional<Color> color, ControlState state = ControlState::Normal);
    // The colour for the state: its own, else the normal state's, else the type's default.
    Color titleColor(ControlState state = ControlState::Normal) const;
    void setTitleShadowColor(std::optional<Color> color, ControlState state = ControlState::Normal);
    std::optional<Color> titleShadowColor(ControlState state = ControlState::Normal) const;
    void setImage(std::shared_ptr<Image> image, ControlState state = ControlState::Normal);
    std::shared_ptr<Image> image(ControlState state = ControlState::Normal) const;
    void setBackgroundImage(std::shared_ptr<Image> image, ControlState state = ControlState::Normal);
    std::shared_ptr<Image> backgroundImage(ControlState state = ControlState::Normal) const;

    // Values for the current state.
    std::optional<std::string> currentTitle() const { return title(state()); }
    std::optional<AttributedString> currentAttributedTitle() const { return attributedTitle(state()); }
    Color currentTitleColor() const { return titleColor(state()); }
    std::shared_ptr<Image> currentImage() const { return image(state()); }
    std::shared_ptr<Image> currentBackgroundImage() const { return backgroundImage(state()); }

    // --- Insets, given as (top, left, bottom, right).
    EdgeInsets contentEdgeInsets() const { return contentEdgeInsets_; }
    void setContentEdgeInsets(const EdgeInsets& insets);
    EdgeInsets titleEdgeInsets() const { return titleEdgeInsets_; }
    void setTitleEdgeInsets(const EdgeInsets& insets);
    EdgeInsets imageEdgeInsets() const { return imageEdgeInsets_; }
    void setImageEdgeInsets(const EdgeInsets& insets);

    bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool adjusts) { adjustsImageWhenHighlighted_ = adjusts; }
    bool adjustsImageWhenDisabled() const { return adjustsImageWhenDisabled_; }
    void setAdjustsImageWhenDisabled(bool adjusts) { adjustsImageWhenDisabled_ = adjusts; }
    bool showsTouchWhenHighlighted() const { return showsTouchWhenHighlighted_; }
    void setShowsTouchWhenHighlighted(bool shows) { showsTouchWhenHighlighted_ = shows; }

    // The label and image view the button lays out (always present; hidden when they have nothing to show).
    // Their font, alignment, content mode and colours may be changed; their text and image follow the state.
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }

    // --- Layout hooks.
    virtual Rect backgroundRectForBounds(const Rect& bounds) const;
    virtual Rect contentRectForBounds(const Rect& bounds) const;
    virtual Rect titleRectForContentRect(const Rect& contentRect) const;
    virtual Rect imageRectForContentRect(const Rect& contentRect) const;

    void layoutSubviews() override;
    // Image and title side by side plus the content insets.
    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;
    std::string displayedText() const override;

protected:
    void stateDidChange() override;

private:
    template <class T>
    using PerState = std::map<ControlState, T>;
    template <class T>
    static const T* lookup(const PerState<T>& values, ControlState state);

    // The title's size in the title label's font, unwrapped.
    Size titleSize() const;
    Size imageSize() const;
    void refreshContent();

    ButtonType type_;
    PerState<std::string> titles_;
    PerState<AttributedString> attributedTitles_;
    PerState<Color> titleColors_;
    PerState<Color> titleShadowColors_;
    PerState<std::shared_ptr<Image>> images_;
    PerState<std::shared_ptr<Image>> backgroundImages_;
    EdgeInsets contentEdgeInsets_;
    EdgeInsets titleEdgeInsets_;
    EdgeInsets imageEdgeInsets_;
    bool adjustsImageWhenHighlighted_ = true;
    bool adjustsImageWhenDisabled_ = true;
    bool showsTouchWhenHighlighted_ = false;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> imageView_;
};

} // namespace ui
