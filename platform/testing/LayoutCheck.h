#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ui {
class Label;
class View;
} // namespace ui

namespace testing {

// A text on screen that a person cannot read whole.
struct LayoutFault {
    enum class Kind {
        Covered, // another view of its container is drawn over the text
        Cut,     // a one-line label too narrow for its text, where its screen did not ask to cut it
    };
    Kind kind = Kind::Covered;
    std::shared_ptr<ui::View> label;
    // What is drawn over the text (Covered only).
    std::shared_ptr<ui::View> cover;
    // Both views named by type, text, identifier and frame in window coordinates, and what is wrong.
    std::string description;
};

// Looks over the visible part of a view tree, as it is laid out now, for texts that are covered or cut. Cheap
// enough to run on every screen a script settles on: one walk of the tree, and for each visible label the views
// its container draws above it.
//
// Covered: where a label's characters are drawn (each line without the blanks that pad it) is overlapped by a view
// drawn later in the same container: a later sibling of the label or of one of its ancestors, or something inside
// one, up to the container that bounds the label's surroundings (a list's row, a scroll view's content, a screen's
// root view, a window). A view hides a text when it shows something there (a background or picture more opaque
// than a dimming layer, another text) or when it is a control that takes the press a person aims at the text (a
// button with an action; a button drawn as nothing, laid over a panel to make all of it one target, does not).
// Not covered: what lies under a layer spread over the whole container (a launch picture, a dimming backdrop with
// its panel), the toasts and HUDs that come and go, a text drawn again at the same place above its cover (a
// two-tone text on a bar and its fill), and anything drawn before the label (a badge on an icon, a text on a
// picture).
//
// Cut: a one-line label whose text does not fit its width (or that holds more than one line), where the code that
// built it did not choose to cut the text (ui::Label::asksToCutText: an ellipsis or a clip chosen for that label).
class LayoutCheck {
public:
    // The faults in `root`'s tree (a window, or any view laid out on its own); positions are `root`'s coordinates.
    static std::vector<LayoutFault> faultsIn(const std::shared_ptr<ui::View>& root);
    // A view as a fault names it: type, shown text, identifier and frame in its root's coordinates.
    static std::string describe(const ui::View& view);
    // Overlaps no wider or taller than this (points) are where two views merely touch.
    static constexpr double kTouchingSlack = 1.0;
    // A background (or picture) no more opaque than this dims what is under it; a more opaque one hides it.
    static constexpr double kDimmingAlpha = 0.5;
};

} // namespace testing
