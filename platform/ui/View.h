// API stable: other code builds on it.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Responder.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class BezierPath;
class GestureRecognizer;
struct ShapeLayer;
struct LayerAnimation;

// How a view fits its content (an image, mostly) into its bounds.
enum class ContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

// Options of view animations; combined with `|`. Curves and transitions only matter to the renderer.
using AnimationOptions = std::uint32_t;
namespace AnimationOption {
inline constexpr AnimationOptions None = 0;
inline constexpr AnimationOptions LayoutSubviews = 1u << 0;
inline constexpr AnimationOptions AllowUserInteraction = 1u << 1;
inline constexpr AnimationOptions BeginFromCurrentState = 1u << 2;
inline constexpr AnimationOptions Repeat = 1u << 3;
inline constexpr AnimationOptions Autoreverse = 1u << 4;
inline constexpr AnimationOptions CurveEaseInOut = 0;
inline constexpr AnimationOptions CurveEaseIn = 1u << 16;
inline constexpr AnimationOptions CurveEaseOut = 2u << 16;
inline constexpr AnimationOptions CurveLinear = 3u << 16;
inline constexpr AnimationOptions TransitionNone = 0;
inline constexpr AnimationOptions TransitionFlipFromLeft = 1u << 20;
inline constexpr AnimationOptions TransitionFlipFromRight = 2u << 20;
inline constexpr AnimationOptions TransitionCrossDissolve = 5u << 20;
} // namespace AnimationOption

// A rectangle of the screen with position, size, look and subviews, and a link in the responder chain.
// Views are always owned by std::shared_ptr (make them with `create` or std::make_shared); a superview owns its
// subviews, and every back reference (superview, owning controller, gesture recognisers' view) is non-owning.
// Constructors of subclasses may already add subviews.
class View : public Responder, public std::enable_shared_from_this<View> {
public:
    using Ptr = std::shared_ptr<View>;

    explicit View(const Rect& frame = {});
    ~View() override;

    static std::shared_ptr<View> create(const Rect& frame = {});

    // The class name shown in tree dumps and used by "find by type" ("View", "Label", "Button", …).
    virtual std::string typeName() const { return "View"; }

    // --- Geometry. `frame` is in the superview's coordinates, `bounds` in the view's own; `center` is the frame's
    // centre, and `transform` turns the bounds about the centre. With a non-identity transform, frame is the
    // bounding box of the transformed bounds.
    Rect frame() const;
    virtual void setFrame(const Rect& frame);
    Rect bounds() const { return bounds_; }
    virtual void setBounds(const Rect& bounds);
    Point center() const { return center_; }
    void setCenter(Point center);
    const AffineTransform& transform() const { return transform_; }
    void setTransform(const AffineTransform& transform);

    // --- Look.
    bool isHidden() const { return hidden_; }
    virtual void setHidden(bool hidden);
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    const Color& backgroundColor() const { return backgroundColor_; }
    virtual void setBackgroundColor(const Color& color);
    // The tint used by system-style controls; inherited from the superview when not set.
    Color tintColor() const;
    void setTintColor(std::optional<Color> color);
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode) { contentMode_ = mode; }
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }

    // Layer properties.
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) { cornerRadius_ = radius; }
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width) { borderWidth_ = width; }
    const Color& borderColor() const { return borderColor_; }
    void setBorderColor(const Color& color) { borderColor_ = color; }
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips) { clipsToBounds_ = clips; }
    // A mask in the view's own coordinates: only this part of the view (and its subviews) shows.
    const std::optional<Rect>& maskRect() const { return maskRect_; }
    void setMaskRect(std::optional<Rect> mask) { maskRect_ = mask; }
    // An outline mask (a rectangle with chosen rounded corners) in the view's own coordinates, applied like
    // maskRect.
    const std::shared_ptr<BezierPath>& maskPath() const { return maskPath_; }
    void setMaskPath(std::shared_ptr<BezierPath> path) { maskPath_ = std::move(path); }
    // Shape layers added over the view, drawn in order above its content and subviews.
    void addSublayer(std::shared_ptr<ShapeLayer> layer);
    const std::vector<std::shared_ptr<ShapeLayer>>& sublayers() const { return sublayers_; }
    const Color& shadowColor() const { return shadowColor_; }
    void setShadowColor(const Color& color) { shadowColor_ = color; }
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size offset) { shadowOffset_ = offset; }
    double shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(double opacity) { shadowOpacity_ = opacity; }
    double shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(double radius) { shadowRadius_ = radius; }

    // --- Identity.
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    // The view itself or the first descendant (depth first, in subview order) with the tag.
    std::shared_ptr<View> viewWithTag(int tag);
    const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
    void setAccessibilityIdentifier(std::string identifier) { accessibilityIdentifier_ = std::move(identifier); }
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }

    // --- Interaction.
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }

    // --- Tree. Subviews are in z-order, the last one on top.
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    std::shared_ptr<View> superview() const;
    // The superview without taking ownership (also valid inside a constructor, where shared_from_this is not).
    View* superviewPointer() const { return superview_; }
    // Adding a view that has another superview moves it; adding a view to itself or to a descendant is ignored.
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
    void insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    void exchangeSubview(std::size_t index1, std::size_t index2);
    bool isDescendantOf(const View* view) const;
    // The root of the tree when that root is a window, else nullptr.
    std::shared_ptr<View> window() const;
    // Windows answer true; everything else false.
    virtual bool isWindow() const { return false; }

    // Tree-change hooks for subclasses.
    virtual void willMoveToSuperview(View* newSuperview) { (void)newSuperview; }
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View* subview) { (void)subview; }
    virtual void willRemoveSubview(View* subview) { (void)subview; }

    // --- Responder chain: view → its owning controller (when it is a controller's root view) → superview → … →
    // window → application.
    void setOwningController(std::weak_ptr<Responder> controller) { owningController_ = std::move(controller); }
    std::shared_ptr<Responder> owningController() const { return owningController_.lock(); }
    Responder* nextResponder() const override;

    // --- Layout.
    virtual void layoutSubviews() {}
    void setNeedsLayout() { needsLayout_ = true; }
    bool needsLayout() const { return needsLayout_; }
    // Lays out this view if it needs it, then its subviews, top down.
    void layoutIfNeeded();
    // The size the view would like within `size`; the default is its current size.
    virtual Size sizeThatFits(Size size) const;
    // Resizes the view to `sizeThatFits` of its current size, keeping its origin.
    void sizeToFit();
    virtual Size intrinsicContentSize() const { return {-1, -1}; }
    // Marks the view for redrawing; the renderer reads it. Kept so code that draws itself can say so.
    void setNeedsDisplay() { ++displayGeneration_; }
    std::uint64_t displayGeneration() const { return displayGeneration_; }

    // --- Hit testing. `point` is in this view's coordinates. Hidden views, views with alpha below 0.01 and views
    // with user interaction off are skipped with their subviews; subviews are tried front to back.
    virtual std::shared_ptr<View> hitTest(Point point, const Event* event = nullptr);
    virtual bool pointInside(Point point, const Event* event = nullptr) const;

    // --- Coordinate conversion. A null view means window (root) coordinates.
    Point convertPointTo(Point point, const View* view) const;
    Point convertPointFrom(Point point, const View* view) const;
    Rect convertRectTo(const Rect& rect, const View* view) const;
    Rect convertRectFrom(const Rect& rect, const View* view) const;

    // --- Gestures.
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestureRecognizers_; }

    // --- Editing: makes the first responder inside this view resign. With `force` it resigns even if it
    // would refuse. Returns true when no first responder is left inside the view.
    bool endEditing(bool force);
    // The first responder among this view and its descendants, or nullptr.
    std::shared_ptr<View> findFirstResponder();

    // --- Animations. Changes are applied at once; the completion runs when the clock passes delay + duration,
    // with finished = true. A duration of 0 with no delay still runs the completion on the next loop turn.
    static void animate(double duration, double delay, AnimationOptions options, const std::function<void()>& changes,
                        std::function<void(bool finished)> completion = {});
    static void animate(double duration, const std::function<void()>& changes,
                        std::function<void(bool finished)> completion = {});
    static void animateWithSpring(double duration, double delay, double damping, double initialVelocity,
                                  AnimationOptions options, const std::function<void()>& changes,
                                  std::function<void(bool finished)> completion = {});
    // Layer animations by key (position, scale, rotation); see Animation.h.
    void addAnimation(const LayerAnimation& animation, const std::string& key);
    void removeAnimation(const std::string& key);
    void removeAllAnimations();
    std::shared_ptr<const LayerAnimation> animationForKey(const std::string& key) const;
    std::vector<std::string> animationKeys() const;
    // What is on screen: the model values, overridden by the end values of attached layer animations.
    Point presentationCenter() const;
    AffineTransform presentationTransform() const;
    double presentationAlpha() const;

    // --- Debugging and finding. The text the view shows, if any (labels, buttons, text inputs).
    virtual std::string displayedText() const { return {}; }
    // "Label (10, 20; 100 x 30) text=\"Hello\" id=login hidden"
    virtual std::string debugDescription() const;
    // The whole subtree, indented two spaces per level.
    std::string recursiveDescription() const;

private:
    void layoutIfNeededRecursive();
    void detachFromSuperview(bool notify);
    void notifyMovedToWindow();
    bool hasAnimationKey(const std::string& key) const;
    std::vector<std::shared_ptr<const LayerAnimation>> attachedAnimationsInOrder() const;

    Point center_;
    Rect bounds_;
    AffineTransform transform_;
    bool hidden_ = false;
    double alpha_ = 1.0;
    Color backgroundColor_ = Color::clear();
    std::optional<Color> tintColor_;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    bool opaque_ = true;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    Color borderColor_ = Color::black();
    bool clipsToBounds_ = false;
    std::optional<Rect> maskRect_;
    std::shared_ptr<BezierPath> maskPath_;
    std::vector<std::shared_ptr<ShapeLayer>> sublayers_;
    Color shadowColor_ = Color::black();
    Size shadowOffset_{0, -3};
    double shadowOpacity_ = 0;
    double shadowRadius_ = 3;
    int tag_ = 0;
    std::string accessibilityIdentifier_;
    std::string accessibilityLabel_;
    bool userInteractionEnabled_ = true;
    bool multipleTouchEnabled_ = false;
    bool needsLayout_ = true;
    std::uint64_t displayGeneration_ = 0;

    std::vector<std::shared_ptr<View>> subviews_;
    View* superview_ = nullptr; // cleared by the superview when it lets go or is destroyed
    std::weak_ptr<Responder> owningController_;
    std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;

    struct RunningLayerAnimation;
    std::map<std::string, std::shared_ptr<RunningLayerAnimation>> layerAnimations_;
};

} // namespace ui
