#include "platform/testing/LayoutCheck.h"

#include <cmath>
#include <cstdio>

#include "platform/ui/Button.h"
#include "platform/ui/CollectionReusableView.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewHeaderFooterView.h"
#include "platform/ui/TextHud.h"
#include "platform/ui/Toast.h"
#include "platform/ui/View.h"

namespace testing {

namespace {

constexpr double kInvisibleAlpha = 0.01;

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", std::round(value * 10) / 10);
    return text;
}

bool isShown(const ui::View& view) { return !view.isHidden() && view.alpha() >= kInvisibleAlpha; }

bool hasVisibleGlyph(const std::string& text) { return text.find_first_not_of(" \t\r\n") != std::string::npos; }

// Where the label's characters are drawn, a box per line in root coordinates: the lines as the label places them,
// without the blanks that pad a line at either end (two texts padded to sit side by side do not meet).
std::vector<ui::Rect> glyphAreas(const ui::Label& label, const ui::Rect& clip) {
    std::vector<ui::Rect> areas;
    const ui::TextLayout layout = label.textLayout();
    const ui::Rect box = label.textRectForBounds(label.bounds(), label.numberOfLines());
    double top = box.y();
    for (const auto& line : layout.lines) {
        top += line.spacingBefore;
        double left = box.x();
        if (label.textAlignment() == ui::TextAlignment::Center) left += (box.width() - line.width) / 2;
        if (label.textAlignment() == ui::TextAlignment::Right) left += box.width() - line.width;
        const double width = line.width - line.leadingBlank - line.trailingBlank;
        const ui::Rect drawn{left + line.leadingBlank, top, width, line.height};
        top += line.height;
        if (width <= 0) continue;
        if (const ui::Rect shown = label.convertRectTo(drawn, nullptr).intersection(clip); !shown.isEmpty()) {
            areas.push_back(shown);
        }
    }
    return areas;
}

bool overlapsBeyondTouching(const ui::Rect& a, const ui::Rect& b) {
    const ui::Rect shared = a.intersection(b);
    return shared.width() > LayoutCheck::kTouchingSlack && shared.height() > LayoutCheck::kTouchingSlack;
}

bool overlapsAny(const ui::Rect& area, const std::vector<ui::Rect>& text) {
    for (const auto& line : text) {
        if (overlapsBeyondTouching(area, line)) return true;
    }
    return false;
}

// Messages that come and go by themselves lie over the screen for a moment, on purpose.
bool isPassingMessage(const ui::View& view) {
    return dynamic_cast<const ui::Toast*>(&view) || dynamic_cast<const ui::TextHud*>(&view) ||
           dynamic_cast<const ui::ProgressHud*>(&view);
}

// A button drawn as nothing, laid over a panel so that all of it is one target: what shows through is what it means.
bool isSeeThroughButton(const ui::Button& button) {
    return button.backgroundColor().isClear() && button.displayedText().empty() && !button.currentImage() &&
           !button.currentBackgroundImage();
}

// Whether `view`, drawn at `alpha` (its own and its ancestors' within the container) over the part `shown` of the
// root, hides some of `text` (root coordinates) beneath it.
bool hides(const ui::View& view, const ui::Rect& shown, double alpha, const std::vector<ui::Rect>& text) {
    if (view.backgroundColor().a * alpha > LayoutCheck::kDimmingAlpha) return overlapsAny(shown, text);
    if (const auto* label = dynamic_cast<const ui::Label*>(&view)) {
        // Text over text: where the two are drawn.
        if (!hasVisibleGlyph(label->text()) || label->textColor().isClear()) return false;
        for (const auto& line : glyphAreas(*label, shown)) {
            if (overlapsAny(line, text)) return true;
        }
        return false;
    }
    if (const auto* image = dynamic_cast<const ui::ImageView*>(&view)) {
        return image->displayedImage() && alpha > LayoutCheck::kDimmingAlpha && overlapsAny(shown, text);
    }
    if (const auto* button = dynamic_cast<const ui::Button*>(&view)) {
        // Its title and image are views of their own. A button that does something when pressed takes the press a
        // person aims at the text beneath it.
        if (isSeeThroughButton(*button)) return false;
        const bool takesPresses =
            button->isEnabled() && button->isUserInteractionEnabled() && button->actionCount() > 0;
        const bool drawsBackground = button->currentBackgroundImage() && alpha > LayoutCheck::kDimmingAlpha;
        return (takesPresses || drawsBackground) && overlapsAny(shown, text);
    }
    if (const auto* control = dynamic_cast<const ui::Control*>(&view)) {
        return control->isEnabled() && control->isUserInteractionEnabled() && overlapsAny(shown, text);
    }
    return false;
}

bool nearlyEqual(const ui::Rect& a, const ui::Rect& b) {
    constexpr double kSame = 0.5;
    return std::abs(a.x() - b.x()) < kSame && std::abs(a.y() - b.y()) < kSame &&
           std::abs(a.width() - b.width()) < kSame && std::abs(a.height() - b.height()) < kSame;
}

// Whether `cover`'s tree draws `label`'s text again, at the same place, over what it covers: a two-tone text (one
// colour on a bar, another on its fill) is read whole.
bool drawsTextAgain(const ui::View& cover, const ui::Label& label) {
    if (const auto* again = dynamic_cast<const ui::Label*>(&cover); again && isShown(*again) &&
                                                                     again->text() == label.text()) {
        const auto place = [](const ui::Label& l) {
            return l.convertRectTo(l.textRectForBounds(l.bounds(), l.numberOfLines()), nullptr);
        };
        if (nearlyEqual(place(*again), place(label))) return true;
    }
    for (const auto& child : cover.subviews()) {
        if (isShown(*child) && drawsTextAgain(*child, label)) return true;
    }
    return false;
}

// The first view of `view`'s tree that hides some of `label`'s `text` (root coordinates), within `clip`.
std::shared_ptr<ui::View> coverIn(const std::shared_ptr<ui::View>& view, const ui::Label& label,
                                  const std::vector<ui::Rect>& text, const ui::Rect& clip, double alpha) {
    if (!isShown(*view) || isPassingMessage(*view)) return nullptr;
    const double drawnAlpha = alpha * view->alpha();
    const ui::Rect shown = view->convertRectTo(view->bounds(), nullptr).intersection(clip);
    if (hides(*view, shown, drawnAlpha, text)) return drawsTextAgain(*view, label) ? nullptr : view;
    if (view->clipsToBounds() && !overlapsAny(shown, text)) return nullptr;
    const ui::Rect childClip = view->clipsToBounds() ? shown : clip;
    for (const auto& child : view->subviews()) {
        if (auto cover = coverIn(child, label, text, childClip, drawnAlpha)) return cover;
    }
    return nullptr;
}

// A layer over the whole of its container (a launch picture, a dimming backdrop with its panel on top): it covers
// the screen on purpose while it shows.
bool isOverlay(const ui::View& view, const ui::View& container) { return view.frame().contains(container.bounds()); }

// A container whose subviews' surroundings end at it: what lies outside it is not part of the label's layout.
bool endsSurroundings(const ui::View& container) {
    return container.isWindow() || container.owningController() || dynamic_cast<const ui::ScrollView*>(&container);
}

// A view that holds a layout of its own among others like it (the rows of a list).
bool isSelfContained(const ui::View& view) {
    return dynamic_cast<const ui::TableViewCell*>(&view) || dynamic_cast<const ui::CollectionReusableView*>(&view) ||
           dynamic_cast<const ui::TableViewHeaderFooterView*>(&view);
}

std::shared_ptr<ui::View> coverOf(const ui::Label& label, const std::vector<ui::Rect>& text, const ui::Rect& clip) {
    const ui::View* inner = &label;
    for (const ui::View* container = label.superviewPointer(); container; container = container->superviewPointer()) {
        const auto& siblings = container->subviews();
        bool later = false;
        for (const auto& sibling : siblings) {
            if (sibling.get() == inner) {
                later = true;
                continue;
            }
            if (!later || isOverlay(*sibling, *container)) continue;
            if (auto cover = coverIn(sibling, label, text, clip, 1.0)) return cover;
        }
        if (endsSurroundings(*container) || isSelfContained(*container)) break;
        inner = container;
    }
    return nullptr;
}

void examine(const std::shared_ptr<ui::Label>& label, const ui::Rect& clip, std::vector<LayoutFault>& faults) {
    if (!hasVisibleGlyph(label->text()) || label->textColor().isClear()) return;
    if (label->numberOfLines() == 1 && !label->asksToCutText() && label->textLayout().truncated) {
        const ui::Size needed = label->sizeThatFits({0, 0});
        LayoutFault fault;
        fault.kind = LayoutFault::Kind::Cut;
        fault.label = label;
        fault.description = LayoutCheck::describe(*label) + " cuts its text: it needs " + number(needed.width) +
                            " x " + number(needed.height) + " points on one line";
        faults.push_back(std::move(fault));
        return;
    }
    const std::vector<ui::Rect> text = glyphAreas(*label, clip);
    if (text.empty()) return;
    if (auto cover = coverOf(*label, text, clip)) {
        LayoutFault fault;
        fault.kind = LayoutFault::Kind::Covered;
        fault.label = label;
        fault.cover = cover;
        fault.description = LayoutCheck::describe(*label) + " is covered by " + LayoutCheck::describe(*cover);
        faults.push_back(std::move(fault));
    }
}

void visit(const std::shared_ptr<ui::View>& view, const ui::Rect& clip, std::vector<LayoutFault>& faults) {
    if (!isShown(*view)) return;
    const ui::Rect visible = view->convertRectTo(view->bounds(), nullptr).intersection(clip);
    if (auto label = std::dynamic_pointer_cast<ui::Label>(view); label && !visible.isEmpty()) {
        examine(label, clip, faults);
    }
    if (view->clipsToBounds() && visible.isEmpty()) return;
    const ui::Rect childClip = view->clipsToBounds() ? visible : clip;
    for (const auto& child : view->subviews()) visit(child, childClip, faults);
}

} // namespace

std::vector<LayoutFault> LayoutCheck::faultsIn(const std::shared_ptr<ui::View>& root) {
    std::vector<LayoutFault> faults;
    if (!root) return faults;
    visit(root, root->convertRectTo(root->bounds(), nullptr), faults);
    return faults;
}

std::string LayoutCheck::describe(const ui::View& view) {
    std::string text = view.typeName();
    if (const std::string shown = view.displayedText(); !shown.empty()) text += " \"" + shown + "\"";
    if (!view.accessibilityIdentifier().empty()) text += " #" + view.accessibilityIdentifier();
    const ui::Rect frame = view.convertRectTo(view.bounds(), nullptr);
    text += " (" + number(frame.x()) + "," + number(frame.y()) + " " + number(frame.width()) + "x" +
            number(frame.height()) + ")";
    return text;
}

} // namespace testing
