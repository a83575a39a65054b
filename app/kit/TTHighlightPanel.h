#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

// A tappable panel that highlights while a finger is on it and sends one target-action message when the finger
// is lifted inside its outline. Only touches that began in the panel itself count (not in its subviews), and the
// touches are not passed on. A finger that leaves the outline clears the highlight (0.1 s later) and does not
// highlight again until a new touch begins, but lifting it inside still sends the action.
class TTHighlightPanel : public ui::View {
public:
    // Sends the message to a living target; `sender` is the panel.
    using Action = std::function<void(const std::shared_ptr<void>& target, ui::View& sender)>;

    static constexpr double kHighlightClearDelay = 0.1;

    explicit TTHighlightPanel(const ui::Rect& frame = {}) : ui::View(frame) {}

    // The receiver, held weakly: a target that has gone away receives nothing.
    std::weak_ptr<void> target;
    // Empty when the target has no such message: then nothing is sent.
    Action action;

    // Sets `target` and an `action` that calls `method` on it.
    template <class T>
    void setTarget(const std::shared_ptr<T>& receiver, void (T::*method)(ui::View& sender)) {
        target = receiver;
        action = [method](const std::shared_ptr<void>& object, ui::View& sender) {
            (static_cast<T*>(object.get())->*method)(sender);
        };
    }

    virtual void setHighlightForLocation(ui::Point location) = 0;
    virtual void setHighlightDisable() = 0;
    // `outside` is true when the touch ended outside or was cancelled: then no action is sent. In every case the
    // highlight is cleared 0.1 s later.
    void setNormalState(bool outside);

    void touchesBegan(const std::vector<ui::Touch>& touches, const ui::Event& event) override;
    void touchesMoved(const std::vector<ui::Touch>& touches, const ui::Event& event) override;
    void touchesEnded(const std::vector<ui::Touch>& touches, const ui::Event& event) override;
    void touchesCancelled(const std::vector<ui::Touch>& touches, const ui::Event& event) override;

protected:
    // The outline that decides whether a touch point counts as inside.
    virtual bool outlineContains(ui::Point point) const = 0;
    // Whether a touch beginning at `point` highlights the panel.
    virtual bool highlightsAtBegin(ui::Point point) const = 0;

private:
    // The first of the touches that belongs to this panel, or nullptr.
    const ui::Touch* ownTouch(const std::vector<ui::Touch>& touches) const;
};
