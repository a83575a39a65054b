/*
 * Builds layer animation descriptions and keeps the record of view animations in flight. Each view
 * animation gets an id in a process-wide registry, and while its changes block runs, the views it
 * touches are noted under that id. Its completion is then called by a run loop timer, or earlier
 * with false when one of those views has its animations cancelled. Both paths end in `finish`,
 * which removes the record first, so a completion runs at most once.
 */
#include "platform/ui/Animation.h"

#include "platform/base/RunLoop.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace ui {

LayerAnimation LayerAnimation::position(Point from, Point to, double duration) {
    LayerAnimation a;
    a.property = Property::Position;
    a.fromValue = from;
    a.toValue = to;
    a.duration = duration;
    return a;
}

// Stores the factor in both coordinates of the points; rotation and opacity leave the second at 0.
LayerAnimation LayerAnimation::scale(double from, double to, double duration) {
    LayerAnimation a = position({from, from}, {to, to}, duration);
    a.property = Property::Scale;
    return a;
}

LayerAnimation LayerAnimation::rotation(double fromRadians, double toRadians, double duration) {
    LayerAnimation a = position({fromRadians, 0}, {toRadians, 0}, duration);
    a.property = Property::Rotation;
    return a;
}

LayerAnimation LayerAnimation::opacity(double from, double to, double duration) {
    LayerAnimation a = position({from, 0}, {to, 0}, duration);
    a.property = Property::Opacity;
    return a;
}

// The group's own duration counts; the members' durations are neither added up nor changed.
LayerAnimation LayerAnimation::group(std::vector<LayerAnimation> members, double duration) {
    LayerAnimation a;
    a.property = Property::Group;
    a.animations = std::move(members);
    a.duration = duration;
    return a;
}

double LayerAnimation::activeTime() const {
    auto nonNegative = [](double v) { return std::isfinite(v) && v > 0 ? v : 0.0; };
    double repeats = std::max(1.0, nonNegative(repeatCount));
    double time = nonNegative(beginDelay) + nonNegative(duration) * repeats * (autoreverses ? 2 : 1);
    // An endlessly repeating animation (a huge repeat count) stays attached until removed.
    return std::min(time, 1e9);
}

namespace {

struct RunningViewAnimation {
    base::RunLoop::TaskId task = 0;
    std::function<void(bool)> completion;
    std::vector<std::weak_ptr<const View>> views;
};

struct AnimationRegistry {
    std::map<std::uint64_t, RunningViewAnimation> running;
    std::uint64_t nextId = 1;
    // Animations whose `changes` block is executing, innermost last.
    std::vector<std::uint64_t> collecting;
    int attachedLayers = 0;
};

AnimationRegistry& animationRegistry() {
    static AnimationRegistry r;
    return r;
}

// Keeps timer delays usable: negative, NaN and infinite values become 0, and large ones stop at
// 1e9.
double nonNegativeSeconds(double v) { return std::isfinite(v) && v > 0 ? std::min(v, 1e9) : 0.0; }

// An unknown id is ignored, which makes a late timer or a second cancellation harmless.
void finish(std::uint64_t id, bool finished) {
    auto& r = animationRegistry();
    auto it = r.running.find(id);
    if (it == r.running.end()) return;
    // Moved out and erased before the call, so the completion sees itself as no longer pending and
    // may start new animations.
    auto completion = std::move(it->second.completion);
    r.running.erase(it);
    if (completion) completion(finished);
}

} // namespace

void ViewAnimations::run(double duration, double delay, const std::function<void()>& changes,
                         std::function<void(bool)> completion) {
    auto& r = animationRegistry();
    std::uint64_t id = r.nextId++;
    r.running[id].completion = std::move(completion);
    // Blocks can nest: a change made inside an inner `run` is credited to the inner animation
    // only, and the outer one resumes collecting after the pop.
    r.collecting.push_back(id);
    if (changes) changes();
    r.collecting.pop_back();
    double seconds = nonNegativeSeconds(delay) + nonNegativeSeconds(duration);
    auto it = r.running.find(id);
    // The timer carries the id rather than a reference, so it finds nothing if the record has gone
    // by then.
    if (it != r.running.end()) it->second.task = base::RunLoop::main().postDelayed(seconds, [id] { finish(id, true); });
}

void ViewAnimations::noteChange(const View& view) {
    auto& r = animationRegistry();
    if (r.collecting.empty()) return;
    auto it = r.running.find(r.collecting.back());
    if (it == r.running.end()) return;
    auto weak = view.weak_from_this();
    // A view not owned by a shared pointer, such as one still being constructed, cannot be tracked
    // and is skipped.
    if (weak.expired()) return;
    auto& views = it->second.views;
    bool known = std::any_of(views.begin(), views.end(), [&](const auto& w) { return w.lock().get() == &view; });
    if (!known) views.push_back(weak);
}

// An animation that changed several views ends as a whole when any one of them is cancelled.
void ViewAnimations::cancelAnimationsOf(const View& view) {
    auto& r = animationRegistry();
    std::vector<std::uint64_t> ids;
    for (const auto& [id, animation] : r.running) {
        // An animation whose block is still running has no timer yet, so a cancellation made from
        // inside it leaves it alone.
        if (std::find(r.collecting.begin(), r.collecting.end(), id) != r.collecting.end()) continue;
        for (const auto& w : animation.views) {
            if (w.lock().get() == &view) {
                ids.push_back(id);
                break;
            }
        }
    }
    for (auto id : ids) {
        base::RunLoop::main().cancel(r.running[id].task);
        // The completion still runs, later and unfinished, as the toolkit reports an interrupted animation.
        base::RunLoop::main().post([id] { finish(id, false); });
    }
}

int ViewAnimations::pendingCount() { return static_cast<int>(animationRegistry().running.size()); }

int ViewAnimations::attachedLayerAnimationCount() { return animationRegistry().attachedLayers; }

void ViewAnimations::layerAnimationAttached(int delta) { animationRegistry().attachedLayers += delta; }

// `nextId` keeps counting, so a callback left from before cannot match an animation started
// afterwards.
void ViewAnimations::resetForTesting() {
    auto& r = animationRegistry();
    r.running.clear();
    r.collecting.clear();
}

} // namespace ui
