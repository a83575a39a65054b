/*
 * Checks the view tree without any controllers: geometry, hit testing, coordinate conversion,
 * child order, ownership, the responder chain, layout passes and first responder handling. Small
 * subclasses stand in for a window, an event receiver, a counting view and an editable one, so
 * calls made by the base class become visible. Most tests build a little tree by hand and call the
 * views directly, with no driver or clock. Coordinates have y growing downwards, and a rectangle
 * is written as x, y, width, height.
 */
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

using ui::Point;
using ui::Rect;
using ui::View;

// Overriding isWindow() is enough for a plain view to end the search that window() makes up the
// tree.
struct TestWindow : View {
    using View::View;
    bool isWindow() const override { return true; }
};

// Records what reaches it through the responder chain.
struct Recorder : ui::Responder {
    std::vector<std::string> events;
    // Returning true marks the event as handled, so it climbs no further than this recorder.
    bool handleRoutedEvent(const std::string& name, const std::any&) override {
        events.push_back(name);
        return true;
    }
};

// `layouts` shows how many layout passes really reached the view. `windowMoves` goes up both on
// entering and on leaving a window.
struct CountingView : View {
    using View::View;
    int layouts = 0;
    int windowMoves = 0;
    void layoutSubviews() override { ++layouts; }
    void didMoveToWindow() override { ++windowMoves; }
};

// Can take first responder status, and can be switched to refuse giving it up, which separates a
// polite endEditing from a forced one.
struct EditableView : View {
    using View::View;
    bool refuseResign = false;
    bool canBecomeFirstResponder() const override { return true; }
    bool canResignFirstResponder() const override { return !refuseResign; }
};

TEST(UiView, FrameBoundsAndCenterStayConsistent) {
    auto v = View::create({10, 20, 100, 50});
    EXPECT_EQ(v->bounds(), Rect(0, 0, 100, 50));
    // The centre is the origin plus half the size: 10 + 50 = 60 and 20 + 25 = 45.
    EXPECT_EQ(v->center(), (Point{60, 45}));
    v->setCenter({0, 0});
    // Moving the centre changes the origin and keeps the size: 0 - 50 = -50 and 0 - 25 = -25.
    EXPECT_EQ(v->frame(), Rect(-50, -25, 100, 50));
    // A rotated view's frame is the bounding box; its bounds do not change.
    v->setTransform(ui::AffineTransform::makeRotation(std::numbers::pi / 2));
    Rect f = v->frame();
    // A quarter turn swaps width and height. The comparison has a tolerance because the rotation
    // is computed in floating point.
    EXPECT_NEAR(f.width(), 50, 1e-9);
    EXPECT_NEAR(f.height(), 100, 1e-9);
    EXPECT_EQ(v->bounds().size, (ui::Size{100, 50}));
    // Non-finite input never poisons the geometry.
    v->setTransform({});
    // The transform was reset first, so the frame can be compared directly. The NaN x and the
    // infinite width each become 0, while the finite 1 and 10 are kept.
    v->setFrame({NAN, 1, INFINITY, 10});
    EXPECT_EQ(v->frame(), Rect(0, 1, 0, 10));
}

TEST(UiView, HitTestingSkipsHiddenTransparentAndInactiveViewsAndFollowsTransforms) {
    auto root = View::create({0, 0, 320, 480});
    auto back = View::create({0, 0, 100, 100});
    auto front = View::create({0, 0, 100, 100});
    root->addSubview(back);
    root->addSubview(front);
    EXPECT_EQ(root->hitTest({50, 50}), front); // front-most first

    struct Case {
        const char* name;
        std::function<void(View&)> change;
    };
    const Case cases[] = {
        {"hidden", [](View& v) { v.setHidden(true); }},
        {"nearly transparent", [](View& v) { v.setAlpha(0.005); }},
        {"no user interaction", [](View& v) { v.setUserInteractionEnabled(false); }},
    };
    for (const auto& c : cases) {
        // The view is added last and would lie on top of `front`. Getting `front` back therefore
        // proves that this view was skipped, and removing it afterwards keeps the cases apart.
        auto skipped = View::create({0, 0, 100, 100});
        root->addSubview(skipped);
        c.change(*skipped);
        EXPECT_EQ(root->hitTest({50, 50}), front) << c.name;
        skipped->removeFromSuperview();
    }

    // A subview hanging outside its superview is not reached there.
    auto outside = View::create({150, 0, 50, 50});
    back->addSubview(outside);
    // The point is inside the frame of `outside` but beyond the 100-wide `back` that contains it,
    // so the search never descends there and the root answers.
    EXPECT_EQ(root->hitTest({160, 10}), root);

    // Scaled by 2 about its centre, a 20 × 20 view at (200, 200) covers 190…230.
    auto scaled = View::create({200, 200, 20, 20});
    scaled->setTransform(ui::AffineTransform::makeScale(2, 2));
    root->addSubview(scaled);
    // The point (192, 192) misses the unscaled frame, which starts at 200, so it is hit only if
    // the transform is taken into account.
    EXPECT_EQ(root->hitTest({192, 192}), scaled);
    EXPECT_EQ(root->hitTest({232, 232}), root);
    // Outside the root's own bounds the result is null rather than the root.
    EXPECT_EQ(root->hitTest({-1, 5}), nullptr);
}

TEST(UiView, ConvertsPointsAndRectsThroughTransformsAndBoundsOrigins) {
    auto root = View::create({0, 0, 320, 480});
    auto box = View::create({100, 100, 100, 100});
    auto child = View::create({10, 10, 20, 20});
    root->addSubview(box);
    box->addSubview(child);
    // The origins add up: 100 for the box plus 10 for the child.
    EXPECT_EQ(child->convertPointTo({0, 0}, root.get()), (Point{110, 110}));
    EXPECT_EQ(root->convertPointTo({110, 110}, child.get()), (Point{0, 0}));
    // A null target means the coordinates of the top of the tree, which here are the root's.
    EXPECT_EQ(child->convertRectTo({0, 0, 20, 20}, nullptr), Rect(110, 110, 20, 20));
    // Scrolling: a bounds origin shifts what the subviews show.
    box->setBounds({0, 50, 100, 100});
    // The bounds origin is subtracted on the way up: 100 + 10 - 50 = 60.
    EXPECT_EQ(child->convertPointTo({0, 0}, root.get()), (Point{110, 60}));
    // Rotating the box a quarter turn about its centre (150, 150).
    box->setBounds({0, 0, 100, 100});
    box->setTransform(ui::AffineTransform::makeRotation(std::numbers::pi / 2));
    // The point is the middle of the box's right edge, 50 to the right of the centre. A quarter
    // turn sends it 50 below the centre, to (150, 200), and converting back must undo that.
    Point p = box->convertPointTo({100, 50}, root.get());
    EXPECT_NEAR(p.x, 150, 1e-9);
    EXPECT_NEAR(p.y, 200, 1e-9);
    Point back = box->convertPointFrom(p, root.get());
    EXPECT_NEAR(back.x, 100, 1e-9);
    EXPECT_NEAR(back.y, 50, 1e-9);
}

TEST(UiView, SubviewOrderOperations) {
    auto root = View::create();
    auto a = View::create(), b = View::create(), c = View::create(), d = View::create();
    root->addSubview(a);
    root->addSubview(b);
    root->insertSubview(c, 0);          // c a b
    root->insertSubviewAbove(d, c);     // c d a b
    EXPECT_EQ(root->subviews(), (std::vector<View::Ptr>{c, d, a, b}));
    // Index 0 is the back and the end of the list is the front.
    root->bringSubviewToFront(c);       // d a b c
    root->sendSubviewToBack(b);         // b d a c
    root->exchangeSubview(0, 3);        // c d a b
    // `b` is already a child, so it is moved rather than added twice: c d a remains once it is
    // taken out, and it then goes in just before `d`.
    root->insertSubviewBelow(b, d);     // c b d a
    EXPECT_EQ(root->subviews(), (std::vector<View::Ptr>{c, b, d, a}));
    root->exchangeSubview(0, 99);       // out of range: nothing
    // Moving a view to another superview takes it out of the first.
    auto other = View::create();
    other->addSubview(a);
    EXPECT_EQ(root->subviews().size(), 3u);
    EXPECT_EQ(a->superview(), other);
    // A view can't become its own ancestor's superview.
    a->addSubview(other);
    // `a` already sits inside `other`. Accepting the call would make a loop in which the two views
    // own each other and a walk up the tree never ends.
    EXPECT_EQ(other->superview(), nullptr);
    EXPECT_TRUE(a->subviews().empty());
}

TEST(UiView, SuperviewOwnsSubviewsAndBackLinksDoNot) {
    std::weak_ptr<View> weakChild;
    auto child = View::create();
    {
        // This block holds the only strong reference to the parent, so the parent dies at its end
        // while the child lives on through the outer variable.
        auto parent = View::create();
        parent->addSubview(child);
        weakChild = child;
        EXPECT_EQ(child->superview(), parent);
    }
    EXPECT_EQ(child->superview(), nullptr); // parent gone: no dangling link
    child.reset();
    EXPECT_TRUE(weakChild.expired());
}

TEST(UiView, TagsFindSelfOrDescendantsDepthFirst) {
    auto root = View::create();
    auto a = View::create(), nested = View::create(), b = View::create();
    nested->setTag(7);
    b->setTag(7);
    root->addSubview(a);
    a->addSubview(nested);
    root->addSubview(b);
    // Both views carry the tag, but `nested` wins because the whole subtree of `a` is searched
    // before its later sibling `b`.
    EXPECT_EQ(root->viewWithTag(7), nested);
    // An untagged view has tag 0, and the search starts with the receiver itself, so the root
    // matches.
    EXPECT_EQ(root->viewWithTag(0), root);
    EXPECT_EQ(root->viewWithTag(99), nullptr);
}

TEST(UiView, EventsClimbFromViewThroughControllerToWindowAndBeyond) {
    auto window = std::make_shared<TestWindow>(Rect{0, 0, 320, 480});
    auto container = View::create();
    auto leaf = View::create();
    window->addSubview(container);
    container->addSubview(leaf);
    EXPECT_EQ(leaf->window(), window);
    EXPECT_EQ(View::create()->window(), nullptr);

    auto controller = std::make_shared<Recorder>();
    // Places the controller between its view and that view's superview in the chain, so it handles
    // the event before the window can.
    container->setOwningController(controller);
    EXPECT_TRUE(leaf->handleRoutedEvent("buy", {}));
    EXPECT_EQ(controller->events, std::vector<std::string>{"buy"});
    EXPECT_EQ(leaf->nextResponder(), container.get());
    EXPECT_EQ(container->nextResponder(), controller.get());
    // A controller that went away no longer takes part.
    controller.reset();
    // The view did not keep the controller alive, and the chain closes the gap. With no handler
    // left up to the window, the event comes back unhandled.
    EXPECT_EQ(container->nextResponder(), window.get());
    EXPECT_FALSE(leaf->handleRoutedEvent("buy", {}));
}

TEST(UiView, LayoutRunsOnceWhenNeededTopDownAndWindowMovesAreReported) {
    auto window = std::make_shared<TestWindow>(Rect{0, 0, 320, 480});
    auto parent = std::make_shared<CountingView>(Rect{0, 0, 100, 100});
    auto child = std::make_shared<CountingView>(Rect{0, 0, 10, 10});
    parent->addSubview(child);
    // New views need layout, so the first call reaches parent and child. The second finds nothing
    // to do.
    parent->layoutIfNeeded();
    parent->layoutIfNeeded();
    EXPECT_EQ(parent->layouts, 1);
    EXPECT_EQ(child->layouts, 1);
    parent->setFrame({0, 0, 100, 100}); // same size: no layout
    parent->layoutIfNeeded();
    EXPECT_EQ(parent->layouts, 1);
    // A new size marks only the resized view. The child's own frame is unchanged, so its count
    // stays at 1.
    parent->setFrame({0, 0, 200, 100});
    parent->layoutIfNeeded();
    EXPECT_EQ(parent->layouts, 2);
    EXPECT_EQ(child->layouts, 1);

    window->addSubview(parent);
    // The child is told although it was the parent that was added. Joining the parent earlier did
    // not count, since the parent had no window then.
    EXPECT_EQ(child->windowMoves, 1);
    parent->removeFromSuperview();
    EXPECT_EQ(child->windowMoves, 2);
}

TEST(UiView, EndEditingResignsTheFirstResponderInsideOnly) {
    auto root = View::create();
    auto field = std::make_shared<EditableView>();
    auto outsider = std::make_shared<EditableView>();
    root->addSubview(field);
    ASSERT_TRUE(outsider->becomeFirstResponder());
    // Having nothing to resign counts as success, and a responder outside this tree is left alone.
    EXPECT_TRUE(root->endEditing(false)); // nothing inside to resign
    EXPECT_TRUE(outsider->isFirstResponder());

    // There is one first responder at a time, so taking the role removes it from the other view.
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_FALSE(outsider->isFirstResponder());
    field->refuseResign = true;
    // Without force the view's refusal stands and the call reports failure. With force the refusal
    // is overruled.
    EXPECT_FALSE(root->endEditing(false));
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(root->endEditing(true));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(ui::Responder::currentFirstResponder(), nullptr);
}

TEST(UiView, ConstructorsMayAddSubviews) {
    struct Composite : View {
        std::shared_ptr<View> inner = View::create({1, 2, 3, 4});
        // `inner` is initialized before this body runs. No shared_ptr owns the composite yet at
        // this point, so the link back to it has to work once construction is complete.
        Composite() { addSubview(inner); }
    };
    auto composite = std::make_shared<Composite>();
    EXPECT_EQ(composite->inner->superview(), composite);
    EXPECT_EQ(composite->subviews().size(), 1u);
}

TEST(UiView, TreeDumpShowsTypesFramesAndFlags) {
    auto root = View::create({0, 0, 10, 10});
    auto child = View::create({1, 2, 3, 4});
    child->setAccessibilityIdentifier("box");
    child->setHidden(true);
    root->addSubview(child);
    // Each level is indented by two spaces, and the identifier and flags follow the frame only
    // when they are set.
    EXPECT_EQ(root->recursiveDescription(), "View (0, 0; 10 x 10)\n  View (1, 2; 3 x 4) id=box hidden\n");
}

} // namespace
