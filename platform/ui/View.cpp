/*
 * Keeps a tree of views with its geometry, layout, touch lookup and attached layer animations. A
 * parent owns its children through subviews_, while a child points back with a raw superview_, so
 * insertSubview and detachFromSuperview change both sides together. Position is stored as centre,
 * bounds and transform; frame() is computed from these, and hit testing and coordinate conversion
 * use the same mapping. A layer animation sits in layerAnimations_ with a start and a stop task on
 * the main run loop. It leaves the stored values alone, and the presentation getters read its end
 * values instead.
 */
#include "platform/ui/View.h"

#include "platform/base/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ShapeLayer.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace ui {

namespace {

double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

// NaN and infinite parts become 0 before the rectangle is standardised, so no later centre or size
// calculation can be spoiled by them.
Rect sanitized(const Rect& r) {
    Rect s{finiteOrZero(r.origin.x), finiteOrZero(r.origin.y), finiteOrZero(r.size.width),
           finiteOrZero(r.size.height)};
    return s.standardized();
}

// Inverse of "to superview": the superview's point `p` in `v`'s own coordinates.
Point fromSuperview(const View& v, Point p) {
    Rect b = v.bounds();
    // The transform acts around the centre, so the point is taken relative to it, untransformed,
    // then shifted from the middle of the bounds. With bounds (0, 0, 100, 50), centre (60, 45) and
    // no transform, (10, 20) becomes (-50, -25) and then (0, 0). A bounds origin of (0, 30) would
    // make that (0, 30), which is how moving the bounds origin scrolls content.
    Point q = v.transform().invert().apply(Point{p.x - v.center().x, p.y - v.center().y});
    return {q.x + b.origin.x + b.size.width / 2, q.y + b.origin.y + b.size.height / 2};
}

Point toSuperview(const View& v, Point p) {
    Rect b = v.bounds();
    Point q = v.transform().apply(
        Point{p.x - b.origin.x - b.size.width / 2, p.y - b.origin.y - b.size.height / 2});
    return {q.x + v.center().x, q.y + v.center().y};
}

// `p` in `v`'s coordinates → its root's coordinates.
Point toRoot(const View* v, Point p) {
    // Stops at the view without a superview, whose own centre and transform are not applied: the
    // result is in the root's coordinates, not in those of anything around it.
    for (; v && v->superviewPointer(); v = v->superviewPointer()) p = toSuperview(*v, p);
    return p;
}

Point fromRoot(const View* v, Point p) {
    // No view means the root's coordinates, so the point is already right.
    if (!v) return p;
    std::vector<const View*> chain;
    // The chain is gathered from the view upwards but has to be applied from the root downwards,
    // since each step needs a point in its superview's coordinates. The root itself is left out.
    for (const View* w = v; w && w->superviewPointer(); w = w->superviewPointer()) chain.push_back(w);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = fromSuperview(**it, p);
    return p;
}

} // namespace

// One attached animation. The tasks hold it only weakly, so it lives as long as its map entry.
// `stopped` makes sure onStop is called at most once, and `sequence` records the order of
// attachment, which the map, sorted by key, does not.
struct View::RunningLayerAnimation {
    std::shared_ptr<LayerAnimation> animation;
    base::RunLoop::TaskId startTask = 0;
    base::RunLoop::TaskId stopTask = 0;
    std::uint64_t sequence = 0;
    bool stopped = false;
};

View::View(const Rect& frame) {
    Rect f = sanitized(frame);
    bounds_ = {0, 0, f.size.width, f.size.height};
    center_ = f.center();
}

View::~View() {
    // Children may outlive this view when someone else holds them, so their raw back pointers have
    // to be cleared.
    for (auto& child : subviews_) child->superview_ = nullptr;
    for (auto& recognizer : gestureRecognizers_) recognizer->detachFromView();
    for (auto& [key, running] : layerAnimations_) {
        base::RunLoop::main().cancel(running->startTask);
        base::RunLoop::main().cancel(running->stopTask);
        // Balances the count added in addAnimation, once for each entry still in the map,
        // including finished ones that stayed attached. onStop is not called here.
        ViewAnimations::layerAnimationAttached(-1);
    }
}

std::shared_ptr<View> View::create(const Rect& frame) { return std::make_shared<View>(frame); }

void View::addSublayer(std::shared_ptr<ShapeLayer> layer) {
    if (!layer) return;
    sublayers_.push_back(std::move(layer));
    setNeedsDisplay();
}

// --- Geometry

Rect View::frame() const {
    // The bounds size is laid around (0, 0) so that the transform acts about the centre. A 100 by
    // 40 view centred at (50, 20) and scaled by 2 gives (-100, -40, 200, 80), then the frame (-50,
    // -20, 200, 80).
    Rect centred{-bounds_.size.width / 2, -bounds_.size.height / 2, bounds_.size.width, bounds_.size.height};
    if (!transform_.isIdentity()) centred = transform_.apply(centred);
    return centred.offsetBy(center_.x, center_.y);
}

void View::setFrame(const Rect& frame) {
    Rect f = sanitized(frame);
    // The setters that call noteChange do so before writing, while the view still holds its old
    // value.
    ViewAnimations::noteChange(*this);
    center_ = f.center();
    // Under a transform the frame's size is not the bounds' size, so only the centre moves then.
    // The bounds origin is kept in either case.
    if (transform_.isIdentity() && (f.size != bounds_.size)) {
        bounds_.size = f.size;
        setNeedsLayout();
    }
}

void View::setBounds(const Rect& bounds) {
    Rect b = sanitized(bounds);
    ViewAnimations::noteChange(*this);
    // Compared before bounds_ is overwritten. A change of origin alone, as in scrolling, asks for
    // no layout.
    if (b.size != bounds_.size) setNeedsLayout();
    bounds_ = b;
}

void View::setCenter(Point center) {
    ViewAnimations::noteChange(*this);
    center_ = {finiteOrZero(center.x), finiteOrZero(center.y)};
}

void View::setTransform(const AffineTransform& transform) {
    ViewAnimations::noteChange(*this);
    transform_ = transform;
}

// --- Look

void View::setHidden(bool hidden) { hidden_ = hidden; }

void View::setAlpha(double alpha) {
    ViewAnimations::noteChange(*this);
    // A non-finite alpha makes the view opaque rather than invisible; finite values are clamped,
    // so 1.7 becomes 1.
    alpha_ = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0;
}

void View::setBackgroundColor(const Color& color) {
    ViewAnimations::noteChange(*this);
    backgroundColor_ = color;
}

// The nearest colour set on this view or an ancestor wins. Nothing is cached, so a new colour on
// an ancestor shows at the next call.
Color View::tintColor() const {
    for (const View* v = this; v; v = v->superview_) {
        if (v->tintColor_) return *v->tintColor_;
    }
    return Color::systemBlue();
}

void View::setTintColor(std::optional<Color> color) { tintColor_ = color; }

// --- Identity

std::shared_ptr<View> View::viewWithTag(int tag) {
    // Depth first, the view itself before its subviews, so with duplicate tags the first in that
    // order is found.
    if (tag_ == tag) return weak_from_this().lock();
    for (const auto& sub : subviews_) {
        if (auto found = sub->viewWithTag(tag)) return found;
    }
    return nullptr;
}

// --- Tree

void View::addSubview(const std::shared_ptr<View>& view) { insertSubview(view, subviews_.size()); }

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) {
    // Refusing an ancestor of this view keeps the tree free of cycles, which would make the upward
    // walks endless and the owning pointers circular.
    if (!view || view.get() == this || isDescendantOf(view.get())) return;
    // Read before detaching, to be compared with the new window at the end.
    auto oldWindow = view->window();
    if (view->superview_ == this) {
        // Reordering only: no move notifications.
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        std::size_t from = static_cast<std::size_t>(it - subviews_.begin());
        subviews_.erase(it);
        // `index` counts positions before the removal, so it drops by one when the view stood in
        // front of it. With [A, B, C], moving A to 2 erases it, turns 2 into 1 and gives [B, A,
        // C].
        if (index > from) --index;
        subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())), view);
        return;
    }
    view->willMoveToSuperview(this);
    view->detachFromSuperview(true);
    // The index is limited only now, after the willMove and willRemove hooks have run, so one past
    // the end appends.
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())), view);
    view->superview_ = this;
    view->setNeedsLayout();
    setNeedsLayout();
    view->didMoveToSuperview();
    didAddSubview(view.get());
    // A move within the same window, or between two trees without one, sends no window
    // notification.
    if (view->window() != oldWindow) view->notifyMovedToWindow();
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    // An unknown sibling puts the view in front of all others here, and behind all others in
    // insertSubviewBelow.
    if (it == subviews_.end()) return addSubview(view);
    insertSubview(view, static_cast<std::size_t>(it - subviews_.begin()) + 1);
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    if (it == subviews_.end()) return insertSubview(view, 0);
    insertSubview(view, static_cast<std::size_t>(it - subviews_.begin()));
}

std::shared_ptr<View> View::superview() const {
    return superview_ ? superview_->weak_from_this().lock() : nullptr;
}

// Unlinks both sides but calls only the parent's hook; the callers send the view's own move
// notifications. Erasing the entry may drop the last owner while this method still writes to the
// view, so the caller must hold a reference.
void View::detachFromSuperview(bool notify) {
    View* parent = superview_;
    if (!parent) return;
    if (notify) parent->willRemoveSubview(this);
    auto& siblings = parent->subviews_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& v) { return v.get() == this; });
    if (it != siblings.end()) siblings.erase(it);
    superview_ = nullptr;
    parent->setNeedsLayout();
}

void View::removeFromSuperview() {
    if (!superview_) return;
    // Keep ourselves alive while the superview lets go of us.
    auto self = weak_from_this().lock();
    // The window can no longer be found once the link is cut, so it is read first.
    auto oldWindow = window();
    // Forced, so that a view inside the removed subtree cannot refuse to give up first responder.
    endEditing(true);
    willMoveToSuperview(nullptr);
    detachFromSuperview(true);
    didMoveToSuperview();
    if (oldWindow) notifyMovedToWindow();
}

void View::notifyMovedToWindow() {
    didMoveToWindow();
    // A copy, because a child's didMoveToWindow may change subviews_ during the loop. Parents hear
    // of the move before their children.
    auto children = subviews_;
    for (const auto& child : children) child->notifyMovedToWindow();
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    // The end of subviews_ is the front. Rotating moves this view there and keeps the others in
    // order.
    std::rotate(it, it + 1, subviews_.end());
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    std::rotate(subviews_.begin(), it, it + 1);
}

void View::exchangeSubview(std::size_t index1, std::size_t index2) {
    if (index1 >= subviews_.size() || index2 >= subviews_.size()) return;
    std::swap(subviews_[index1], subviews_[index2]);
}

bool View::isDescendantOf(const View* view) const {
    if (!view) return false;
    for (const View* v = this; v; v = v->superview_) {
        if (v == view) return true;
    }
    return false;
}

// Gives nullptr for a tree whose root is not a window; a window gives itself.
std::shared_ptr<View> View::window() const {
    const View* root = this;
    while (root->superview_) root = root->superview_;
    if (!root->isWindow()) return nullptr;
    return std::const_pointer_cast<View>(root->weak_from_this().lock());
}

Responder* View::nextResponder() const {
    // A view's controller comes between the view and its superview in the responder chain.
    if (auto controller = owningController_.lock()) return controller.get();
    return superview_;
}

// --- Layout

void View::layoutIfNeeded() { layoutIfNeededRecursive(); }

void View::layoutIfNeededRecursive() {
    // Holds the view while its layout code runs, which might remove it from the tree.
    auto self = weak_from_this().lock();
    if (needsLayout_) {
        // Cleared before laying out, so that a request made during layoutSubviews stays pending
        // for the next pass.
        needsLayout_ = false;
        layoutSubviews();
    }
    // Children are visited even when this view needed no layout, since one deeper down may need
    // it.
    auto children = subviews_;
    for (const auto& child : children) child->layoutIfNeededRecursive();
}

Size View::sizeThatFits(Size) const { return bounds_.size; }

void View::sizeToFit() {
    Size fitted = sizeThatFits(bounds_.size);
    Rect f = frame();
    setFrame({f.origin, fitted});
}

// --- Hit testing

std::shared_ptr<View> View::hitTest(Point point, const Event* event) {
    // A view ruled out here hides its whole subtree from touches, and so does the bounds check
    // below: a child sticking out of its parent gets no touch there.
    if (hidden_ || alpha_ < 0.01 || !userInteractionEnabled_) return nullptr;
    if (!pointInside(point, event)) return nullptr;
    auto children = subviews_;
    // Backwards, because later subviews are in front. The first one that returns a hit takes it,
    // and with none the view itself does.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (auto hit = (*it)->hitTest(fromSuperview(**it, point), event)) return hit;
    }
    return weak_from_this().lock();
}

bool View::pointInside(Point point, const Event*) const { return bounds_.contains(point); }

// --- Coordinates

Point View::convertPointTo(Point point, const View* view) const {
    Point rootPoint = toRoot(this, point);
    return fromRoot(view, rootPoint);
}

Point View::convertPointFrom(Point point, const View* view) const {
    // Without a view, the point is taken to be in the coordinates of this view's root. With one,
    // both views should share a root for the result to mean anything.
    Point rootPoint = view ? toRoot(view, point) : point;
    return fromRoot(this, rootPoint);
}

Rect View::convertRectTo(const Rect& rect, const View* view) const {
    Rect r = rect.standardized();
    // All four corners are converted, because under rotation two opposite ones do not span the
    // area. The result is the box around them, which can be larger than the rectangle.
    Point corners[4] = {convertPointTo({r.minX(), r.minY()}, view), convertPointTo({r.maxX(), r.minY()}, view),
                        convertPointTo({r.minX(), r.maxY()}, view), convertPointTo({r.maxX(), r.maxY()}, view)};
    return boundingBox(corners);
}

Rect View::convertRectFrom(const Rect& rect, const View* view) const {
    Rect r = rect.standardized();
    Point corners[4] = {convertPointFrom({r.minX(), r.minY()}, view), convertPointFrom({r.maxX(), r.minY()}, view),
                        convertPointFrom({r.minX(), r.maxY()}, view), convertPointFrom({r.maxX(), r.maxY()}, view)};
    return boundingBox(corners);
}

// --- Gestures

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    if (!recognizer) return;
    // A recogniser belongs to one view at a time, so it leaves its previous view first.
    if (auto previous = recognizer->view()) {
        if (previous.get() == this) return;
        previous->removeGestureRecognizer(recognizer);
    }
    // Yields nothing while the view is not yet owned by a shared_ptr, as in a constructor; the
    // recogniser is then not attached.
    auto self = weak_from_this().lock();
    if (!self) return;
    gestureRecognizers_.push_back(recognizer);
    recognizer->attachToView(self);
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    auto it = std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer);
    if (it == gestureRecognizers_.end()) return;
    (*it)->reset();
    (*it)->detachFromView();
    gestureRecognizers_.erase(it);
}

// --- Editing

std::shared_ptr<View> View::findFirstResponder() {
    // The cast gives null both when there is no first responder and when it is not a view.
    auto* current = dynamic_cast<View*>(Responder::currentFirstResponder());
    if (!current || !current->isDescendantOf(this)) return nullptr;
    return current->weak_from_this().lock();
}

// True means nothing in this subtree was editing, or it was made to stop. Without `force` the
// responder may refuse, and its answer is returned.
bool View::endEditing(bool force) {
    auto responder = findFirstResponder();
    if (!responder) return true;
    if (force) {
        responder->forceResignFirstResponder();
        return true;
    }
    return responder->resignFirstResponder();
}

// --- Animations

void View::animate(double duration, double delay, AnimationOptions options, const std::function<void()>& changes,
                   std::function<void(bool)> completion) {
    (void)options; // curves and transitions are the renderer's concern; changes land at once
    ViewAnimations::run(duration, delay, changes, std::move(completion));
}

void View::animate(double duration, const std::function<void()>& changes, std::function<void(bool)> completion) {
    ViewAnimations::run(duration, 0, changes, std::move(completion));
}

void View::animateWithSpring(double duration, double delay, double damping, double initialVelocity,
                             AnimationOptions options, const std::function<void()>& changes,
                             std::function<void(bool)> completion) {
    (void)damping;
    (void)initialVelocity;
    // The spring settings have no effect: this runs as a plain animation of the same duration and
    // delay.
    animate(duration, delay, options, changes, std::move(completion));
}

bool View::hasAnimationKey(const std::string& key) const { return layerAnimations_.count(key) != 0; }

void View::addAnimation(const LayerAnimation& animation, const std::string& requestedKey) {
    static std::uint64_t nextSequence = 1;
    std::string key = requestedKey;
    if (key.empty()) {
        // Unkeyed animations can't be looked up but still run; give them a private key.
        do {
            key = "\x01unkeyed-" + std::to_string(nextSequence++);
        } while (hasAnimationKey(key));
    }
    // An animation already under this key is stopped first, and hears onStop(false) before the new
    // one is attached.
    removeAnimation(key);

    auto running = std::make_shared<RunningLayerAnimation>();
    running->animation = std::make_shared<LayerAnimation>(animation);
    running->sequence = nextSequence++;
    layerAnimations_[key] = running;
    ViewAnimations::layerAnimationAttached(1);

    // Weak, so that a waiting task keeps neither the view nor the animation alive.
    std::weak_ptr<View> weakSelf = weak_from_this();
    std::weak_ptr<RunningLayerAnimation> weakRunning = running;
    auto& loop = base::RunLoop::main();
    running->startTask = loop.postDelayed(std::max(0.0, animation.beginDelay), [weakRunning] {
        if (auto r = weakRunning.lock(); r && !r->stopped && r->animation->onStart) r->animation->onStart();
    });
    // Runs when the active time is over. An animation with removedOnCompletion unset stays in the
    // map, marked as stopped, so its end values go on showing in the presentation getters until it
    // is removed.
    running->stopTask = loop.postDelayed(std::max(0.0, animation.activeTime()), [weakSelf, weakRunning, key] {
        auto r = weakRunning.lock();
        if (!r || r->stopped) return;
        r->stopped = true;
        auto keep = r->animation;
        if (keep->removedOnCompletion) {
            if (auto self = weakSelf.lock()) {
                auto it = self->layerAnimations_.find(key);
                // The entry is erased only if it still belongs to this run and not to another
                // animation under the same key.
                if (it != self->layerAnimations_.end() && it->second == r) {
                    self->layerAnimations_.erase(it);
                    ViewAnimations::layerAnimationAttached(-1);
                }
            }
        }
        // Called last, when map and count are up to date, so the callback can attach a new
        // animation under the same key.
        if (keep->onStop) keep->onStop(true);
    });
}

void View::removeAnimation(const std::string& key) {
    auto it = layerAnimations_.find(key);
    if (it == layerAnimations_.end()) return;
    auto running = it->second;
    layerAnimations_.erase(it);
    ViewAnimations::layerAnimationAttached(-1);
    base::RunLoop::main().cancel(running->startTask);
    base::RunLoop::main().cancel(running->stopTask);
    // One that already finished has had its onStop(true) and must not be told again. The local
    // `running` keeps it alive after the erase.
    if (!running->stopped) {
        running->stopped = true;
        if (running->animation->onStop) running->animation->onStop(false);
    }
}

void View::removeAllAnimations() {
    // Works from a copy of the keys, as each removal changes the map and its onStop may attach
    // more. Animations added under new keys by such a callback stay.
    auto keys = animationKeys();
    for (const auto& key : keys) removeAnimation(key);
    ViewAnimations::cancelAnimationsOf(*this);
}

std::shared_ptr<const LayerAnimation> View::animationForKey(const std::string& key) const {
    auto it = layerAnimations_.find(key);
    return it == layerAnimations_.end() ? nullptr : it->second->animation;
}

std::vector<std::string> View::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& [key, running] : layerAnimations_) keys.push_back(key);
    return keys;
}

namespace {
struct PresentationValues {
    std::optional<Point> position;
    std::optional<double> scale;
    std::optional<double> rotation;
    std::optional<double> opacity;

    void take(const LayerAnimation& a) {
        // An animation that reverses ends where it began: opacity from 1 to 0.3 counts as 1. No
        // value in between is computed, and the end value counts from attachment on, even during
        // beginDelay.
        Point end = a.autoreverses ? a.fromValue : a.toValue;
        switch (a.property) {
        case LayerAnimation::Property::Position: position = end; break;
        case LayerAnimation::Property::Scale: scale = end.x; break;
        case LayerAnimation::Property::Rotation: rotation = end.x; break;
        case LayerAnimation::Property::Opacity: opacity = end.x; break;
        case LayerAnimation::Property::Group:
            // Members are taken in order, each with its own autoreverses, so a later one overrides
            // an earlier one of the same property.
            for (const auto& member : a.animations) take(member);
            break;
        }
    }
};

// Later animations win over earlier ones of the same property.
PresentationValues presentationOf(const std::vector<std::shared_ptr<const LayerAnimation>>& animations) {
    PresentationValues values;
    for (const auto& animation : animations) values.take(*animation);
    return values;
}
} // namespace

std::vector<std::shared_ptr<const LayerAnimation>> View::attachedAnimationsInOrder() const {
    std::vector<const RunningLayerAnimation*> ordered;
    for (const auto& [key, running] : layerAnimations_) ordered.push_back(running.get());
    // The map is sorted by key; sorting by sequence lets the animation attached last win in
    // presentationOf.
    std::sort(ordered.begin(), ordered.end(), [](auto* l, auto* r) { return l->sequence < r->sequence; });
    std::vector<std::shared_ptr<const LayerAnimation>> animations;
    for (const auto* running : ordered) animations.push_back(running->animation);
    return animations;
}

Point View::presentationCenter() const {
    return presentationOf(attachedAnimationsInOrder()).position.value_or(center_);
}

AffineTransform View::presentationTransform() const {
    PresentationValues p = presentationOf(attachedAnimationsInOrder());
    if (!p.scale && !p.rotation) return transform_;
    // Whichever of scale and rotation is not animated comes from the model transform. For a = 0
    // and b = 2 that is a scale of 2 and a rotation of a quarter turn.
    double modelScale = std::hypot(transform_.a, transform_.b);
    double modelRotation = std::atan2(transform_.b, transform_.a);
    AffineTransform t = AffineTransform::makeScale(p.scale.value_or(modelScale), p.scale.value_or(modelScale))
                            .concat(AffineTransform::makeRotation(p.rotation.value_or(modelRotation)));
    // The rebuilt matrix has only scale and rotation, so the model's translation is put back.
    t.tx = transform_.tx;
    t.ty = transform_.ty;
    return t;
}

double View::presentationAlpha() const { return presentationOf(attachedAnimationsInOrder()).opacity.value_or(alpha_); }

// --- Debugging

std::string View::debugDescription() const {
    std::ostringstream out;
    out << typeName() << " " << toString(frame());
    std::string text = displayedText();
    // From here on, details appear only when they differ from the default, which keeps the lines
    // of a tree dump short.
    if (!text.empty()) out << " text=\"" << text << "\"";
    if (!accessibilityIdentifier_.empty()) out << " id=" << accessibilityIdentifier_;
    if (tag_ != 0) out << " tag=" << tag_;
    if (hidden_) out << " hidden";
    if (alpha_ < 1.0) out << " alpha=" << alpha_;
    if (!userInteractionEnabled_) out << " noninteractive";
    return out.str();
}

std::string View::recursiveDescription() const {
    std::string out;
    // A std::function, because the lambda has to call itself by name. Each level is indented by
    // two spaces, and subviews are listed from back to front.
    std::function<void(const View&, int)> dump = [&](const View& v, int depth) {
        out.append(static_cast<std::size_t>(depth) * 2, ' ');
        out += v.debugDescription();
        out += '\n';
        for (const auto& child : v.subviews_) dump(*child, depth + 1);
    };
    dump(*this, 0);
    return out;
}

} // namespace ui
