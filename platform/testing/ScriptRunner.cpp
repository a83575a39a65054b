/*
 * Runs a parsed script against the app, one step at a time, as its caller keeps calling poll().
 * Each poll notes passing texts, lets the app settle, looks over the screen it settled on, and
 * then carries out steps until one has to wait, fails or ends the script. A step that waits is
 * entered again on the next poll, and progress_ holds what it must remember in between. Steps that
 * act on the app or wait for it start a new settling period, so the next step sees a screen at
 * rest. A failure ends the run and keeps its reason and the visible texts for failureReport().
 */
#include "platform/testing/ScriptRunner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/base/PrivateFiles.h"
#include "platform/media/AudioDevices.h"
#include "platform/media/ImagePicker.h"
#include "platform/media/WavFile.h"
#include "platform/sdk/alipay/Partner.h"
#include "platform/sdk/wechat/Partner.h"
#include "platform/testing/ScreenDriver.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PresentedAlert.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

namespace testing {

namespace {

using Kind = ScriptStep::Kind;

// A view as a failure message names it: its type and what it shows.
std::string describe(const std::shared_ptr<ui::View>& view) {
    // Null is accepted so that lookup results such as viewAt() or lastTouchedView() can be passed
    // straight in, and the message then reads "landed on nothing". Empty parts are left out of the
    // description.
    if (!view) return "nothing";
    std::string text = view->typeName();
    if (const std::string shown = ScreenDriver::visibleText(*view); !shown.empty()) text += " " + inQuotes(shown);
    if (!view->accessibilityIdentifier().empty()) text += " #" + view->accessibilityIdentifier();
    return text;
}

// Any other view, and null, gives an empty string, which clear() takes as a field that is already
// empty.
std::string textOf(const std::shared_ptr<ui::View>& input) {
    if (auto field = std::dynamic_pointer_cast<ui::TextField>(input)) return field->text();
    if (auto textView = std::dynamic_pointer_cast<ui::TextView>(input)) return textView->text();
    return {};
}

// A swipe covers most of the screen in its direction, so a paging view turns exactly one page.
ui::Point swipeTranslation(ScriptStep::Direction direction) {
    // The sign follows the finger, with y growing downwards: on a screen 400 wide, a swipe left is
    // {-240, 0} and a swipe right {240, 0}.
    constexpr double kShare = 0.6;
    const ui::Size screen = ui::Screen::main().size();
    switch (direction) {
    case ScriptStep::Direction::Left: return {-screen.width * kShare, 0};
    case ScriptStep::Direction::Right: return {screen.width * kShare, 0};
    case ScriptStep::Direction::Up: return {0, -screen.height * kShare};
    case ScriptStep::Direction::Down: return {0, screen.height * kShare};
    }
    return {};
}

} // namespace

ScriptRunner::ScriptRunner(Script script, Environment& environment, ScreenDriver& driver, std::ostream& out)
    : ScriptRunner(std::move(script), environment, driver, out, Options{}) {}

// The settle deadline is taken from the clock here, so the time between construction and the first
// poll() counts towards startSettleSeconds.
ScriptRunner::ScriptRunner(Script script, Environment& environment, ScreenDriver& driver, std::ostream& out,
                           Options options)
    : script_(std::move(script)), environment_(environment), driver_(driver), out_(out), options_(options) {
    // The first step waits for the first screen.
    startSettling(options_.startSettleSeconds);
}

// The range check matters for a script without steps: its first screen can still fail the layout
// check, and failed_ is then 0 with no step to point at.
const ScriptStep* ScriptRunner::failedStep() const {
    return state_ == State::Failed && failed_ < script_.steps.size() ? &script_.steps[failed_] : nullptr;
}

std::string ScriptRunner::failureReport() const {
    const ScriptStep* step = failedStep();
    if (!step) return {};
    std::string report = script_.name + ":" + std::to_string(step->line) + ": step failed: " + step->source + "\n";
    report += "  why: " + failureReason_ + "\n";
    report += "  visible texts:";
    if (visibleTexts_.empty()) report += " (none)";
    for (const auto& text : visibleTexts_) report += " " + inQuotes(text);
    report += "\n";
    return report;
}

// The deadline is a point in time, not a span, so a second call while still settling starts the
// whole wait afresh.
void ScriptRunner::startSettling(double seconds) {
    settling_ = true;
    quietPolls_ = 0;
    settleDeadline_ = environment_.now() + seconds;
}

bool ScriptRunner::stillSettling() {
    if (!settling_) return false;
    // Only settled polls in a row count, and one busy poll starts the count again: settled,
    // settled, busy, settled gives 1, 2, 0, 1.
    quietPolls_ = environment_.isSettled() ? quietPolls_ + 1 : 0;
    // Tested before the deadline, so a screen that reaches its last quiet poll just as time runs
    // out still counts as settled and is looked over.
    if (quietPolls_ >= kQuietPolls) {
        settling_ = false;
        settledScreenToCheck_ = true;
    } else if (environment_.now() >= settleDeadline_) {
        // Still busy: what shows may be half done, so only a screen the app settled on is looked over.
        settling_ = false;
    }
    return settling_;
}

// The flag is cleared first, so each settled screen is looked over once. The fault is laid to the
// step the app was settling after, or to step 0 when no step has run yet.
bool ScriptRunner::layoutHolds() {
    settledScreenToCheck_ = false;
    const auto faults = driver_.layoutFaults();
    if (faults.empty()) return true;
    failed_ = settlingAfter_.value_or(0);
    std::string reason = settlingAfter_ ? "the screen it settled on" : "the first screen";
    reason += faults.size() == 1 ? " shows a text a person cannot read whole:"
                                 : " shows " + std::to_string(faults.size()) + " texts a person cannot read whole:";
    for (const auto& fault : faults) reason += "\n    " + fault.description;
    // fail() records the reason and the visible texts but does not change state_; poll() does that
    // when this method returns false.
    fail(std::move(reason));
    return false;
}

void ScriptRunner::noteTransientTexts() {
    for (auto& text : driver_.transientTexts()) transientTextsSinceAct_.insert(std::move(text));
}

// The loop lets steps that finish at once follow each other within one call. Once the run has
// passed or failed, further calls do nothing and return the same state.
ScriptRunner::State ScriptRunner::poll() {
    while (state_ == State::Running) {
        // This comes before the settling check, whose early return would otherwise skip the very
        // polls in which a brief text is on screen.
        noteTransientTexts();
        if (stillSettling()) return state_;
        // Checked before the end of the script is tested, so the screen left behind by the last
        // step is looked over as well.
        if (settledScreenToCheck_ && !layoutHolds()) {
            state_ = State::Failed;
            break;
        }
        if (next_ >= script_.steps.size()) {
            state_ = State::Passed;
            break;
        }
        const ScriptStep& step = script_.steps[next_];
        const Outcome outcome = carryOut(step);
        // Neither next_ nor progress_ is touched here, so the next poll carries on with the same
        // step, its deadline and its page count.
        if (outcome == Outcome::Waiting) return state_;
        if (outcome == Outcome::Failed) {
            failed_ = next_;
            state_ = State::Failed;
            break;
        }
        // The reset clears `started`, which makes carryOut() set a new deadline. Without it the
        // next step would inherit the time and scroll state of this one.
        progress_ = {};
        ++next_;
        // Quit passes at once: later steps do not run, and the screen is neither settled on nor
        // looked over again.
        if (step.kind == Kind::Quit) {
            state_ = State::Passed;
            break;
        }
        // Steps that neither act nor wait, such as expect or dump, start no settling, so a run of
        // them looks at the app without a pause.
        if (acts(step)) {
            // Texts from before this step must not satisfy a later wait. One that is still showing
            // is noted again at the top of the next pass.
            transientTextsSinceAct_.clear();
            settlingAfter_ = next_ - 1;
            startSettling(options_.stepSettleSeconds);
        } else if (waitsForTheApp(step)) {
            // What the script waited for may be the first of several replies to land: the next step looks at the
            // screen once the rest has landed too (the screen the app settles on is then looked over).
            settlingAfter_ = next_ - 1;
            // The transient texts are kept here, unlike after an acting step, so a following wait
            // can still be met by one that flashed by during this one.
            startSettling(options_.stepSettleSeconds);
        }
    }
    return state_;
}

// Tells the caller how long it may pause before the next poll(). While settling, quiet polls have
// to be counted, and a step that has not started has no deadline yet, so both use the short
// interval.
double ScriptRunner::secondsToNextLook() const {
    if (state_ != State::Running || settling_ || next_ >= script_.steps.size() || !progress_.started) {
        return kQuietPollSeconds;
    }
    switch (script_.steps[next_].kind) {
    // What they wait for comes with the app's work, which ends with a look anyway; else their time runs out.
    case Kind::Sleep:
    case Kind::Wait:
    // Clamped so that a deadline already passed means "now": with a deadline of 12.5 the result is
    // 2.5 at time 10 and 0 at time 13.
    case Kind::WaitGone: return std::max(0.0, progress_.deadline - environment_.now());
    // Steps done in stages, such as scroll-to and record, are looked at on the short interval
    // until they finish.
    default: return kQuietPollSeconds;
    }
}

bool ScriptRunner::waitsForTheApp(const ScriptStep& step) {
    return step.kind == Kind::Wait || step.kind == Kind::WaitGone || step.kind == Kind::Sleep;
}

// A kind not listed counts as acting, so a newly added step gets a settling period and clears the
// transient texts unless it is named here. Partner is listed because it only prepares an answer
// and does not touch the app's screen.
bool ScriptRunner::acts(const ScriptStep& step) {
    switch (step.kind) {
    case Kind::Wait:
    case Kind::WaitGone:
    case Kind::Expect:
    case Kind::ExpectNot:
    case Kind::Sleep:
    case Kind::Partner:
    case Kind::Screenshot:
    case Kind::AddPhoto:
    case Kind::Dump:
    case Kind::Quit: return false;
    default: return true;
    }
}

// Returns Failed so that a step can end with `return fail(...)`. The visible texts are taken now
// because the screen may have changed by the time the report is asked for.
ScriptRunner::Outcome ScriptRunner::fail(std::string reason) {
    failureReason_ = std::move(reason);
    visibleTexts_ = driver_.visibleTexts();
    return Outcome::Failed;
}

ScriptRunner::Outcome ScriptRunner::carryOut(const ScriptStep& step) {
    // Runs on the first call for a step only, so polling again does not push the deadline back:
    // `wait Done 5` begun at time 20 keeps its deadline of 25. Record replaces this value once its
    // sound file is known.
    if (!progress_.started) {
        progress_.started = true;
        const double seconds = step.kind == Kind::Wait || step.kind == Kind::WaitGone
                                   ? step.seconds.value_or(kDefaultWaitSeconds)
                                   : step.seconds.value_or(0);
        progress_.deadline = environment_.now() + seconds;
    }
    switch (step.kind) {
    case Kind::Tap: return tap(step);
    case Kind::TapAt:
        if (!driver_.tapAt(step.point)) {
            std::ostringstream why;
            why << "nothing on screen at (" << step.point.x << ", " << step.point.y << ")";
            return fail(why.str());
        }
        return Outcome::Done;
    case Kind::Type:
        if (!driver_.focusedTextInput()) return fail("no text field or text view has the keyboard focus (tap one first)");
        if (!driver_.typeIntoFocused(step.text)) {
            return fail(describe(driver_.focusedTextInput()) + " took none of the text (its delegate refused it)");
        }
        return Outcome::Done;
    case Kind::Clear: return clear();
    case Kind::Return: return pressReturn();
    case Kind::Swipe: return swipe(step);
    case Kind::ScrollTo: return scrollTo(step);
    case Kind::Wait: return waitFor(step, true);
    case Kind::WaitGone: return waitFor(step, false);
    case Kind::Expect:
        if (!driver_.isShowing(step.text)) return fail(inQuotes(step.text) + " is not on screen");
        return Outcome::Done;
    case Kind::ExpectNot:
        if (driver_.isShowing(step.text)) return fail(inQuotes(step.text) + " is on screen");
        return Outcome::Done;
    // Sleeping is only a matter of staying Waiting until the deadline, so the app keeps running
    // between polls.
    case Kind::Sleep: return environment_.now() >= progress_.deadline ? Outcome::Done : Outcome::Waiting;
    case Kind::Back: return back();
    case Kind::Tab: return selectTab(step.index);
    case Kind::Alert:
        if (!driver_.tapAlertButton(step.text)) {
            std::string buttons;
            // The message lists the titles of every alert shown, so `alert Yes` against an alert
            // with OK and Cancel ends in (its buttons: "OK" "Cancel").
            for (const auto& alert : driver_.alerts()) {
                for (const auto& title : alert->alertButtonTitles()) buttons += " " + inQuotes(title);
            }
            return fail("no alert or action sheet on screen has a button " + inQuotes(step.text) +
                        (buttons.empty() ? " (no alert is shown)" : " (its buttons:" + buttons + ")"));
        }
        return Outcome::Done;
    case Kind::OpenUrl:
        // Exactly what the system does when another app opens one of ours.
        driver_.application().handOverURL(step.text, step.sourceApplication);
        return Outcome::Done;
    // A Push step must carry a payload, as it is dereferenced here.
    case Kind::Push:
        // A push arriving now, in whatever state the app is in, as the system delivers it.
        driver_.application().receiveRemoteNotification(*step.payload);
        return Outcome::Done;
    case Kind::Partner: return setPartnerAnswer(step);
    case Kind::Screenshot: return screenshot(step);
    case Kind::Record: return record(step);
    case Kind::AddPhoto: return addPhoto(step);
    // Flushed at once, so the tree is in the output even if the app stops right after.
    case Kind::Dump: out_ << driver_.visibleTree() << std::flush; return Outcome::Done;
    case Kind::Quit: return Outcome::Done;
    }
    return Outcome::Done;
}

// Two lookups tell two failures apart: findReachable() finds a view a press would hit, while
// findFrontmost() also finds one that is covered, so the message can name what is in the way.
ScriptRunner::Outcome ScriptRunner::tap(const ScriptStep& step) {
    auto view = driver_.findReachable(step.text);
    if (!view) {
        // Shown, but a press at its centre would land on something else: nothing is touched.
        if (auto covered = driver_.findFrontmost(step.text)) {
            return fail("the tap on " + describe(covered) + " would land on " +
                        describe(driver_.viewAt(ScreenDriver::screenCentre(*covered))) + " instead");
        }
        return fail("nothing visible and enabled shows " + inQuotes(step.text) + " or is named so");
    }
    // Finding the view reachable is not enough to pass: the step also fails when the touch itself
    // ended up on another view.
    if (!driver_.tap(view)) {
        return fail("the tap on " + describe(view) + " landed on " + describe(driver_.lastTouchedView()) + " instead");
    }
    return Outcome::Done;
}

ScriptRunner::Outcome ScriptRunner::clear() {
    auto input = driver_.focusedTextInput();
    if (!input) return fail("no text field or text view has the keyboard focus (tap one first)");
    // The delete key, once per character, as a user empties a field.
    while (!textOf(input).empty()) {
        const std::size_t before = textOf(input).size();
        driver_.deleteBackward();
        // Each press has to shorten the text, or the loop would never end. Sizes are in bytes, so
        // removing one three-byte character from a six-byte text counts as progress, 6 to 3.
        if (textOf(input).size() >= before) return fail(describe(input) + " refused the delete key");
    }
    return Outcome::Done;
}

ScriptRunner::Outcome ScriptRunner::pressReturn() {
    auto input = driver_.focusedTextInput();
    if (!input) return fail("no text field or text view has the keyboard focus (tap one first)");
    // A text field's delegate decides what return does; a text view takes it as a line break.
    if (std::dynamic_pointer_cast<ui::TextField>(input)) driver_.pressReturn();
    else driver_.typeIntoFocused("\n");
    return Outcome::Done;
}

// Without a target the swipe is made at the middle of the screen. With one, the named view has to
// be reachable, as for tap().
ScriptRunner::Outcome ScriptRunner::swipe(const ScriptStep& step) {
    const ui::Point translation = swipeTranslation(step.direction);
    if (!step.hasTarget) {
        if (!driver_.swipeAt(ui::Screen::main().bounds().center(), translation)) {
            return fail("nothing on screen to swipe on");
        }
        return Outcome::Done;
    }
    auto view = driver_.findReachable(step.text);
    if (!view) {
        if (auto covered = driver_.findFrontmost(step.text)) {
            return fail(describe(covered) + " is covered by " + describe(driver_.viewAt(ScreenDriver::screenCentre(*covered))));
        }
        return fail("nothing visible and enabled shows " + inQuotes(step.text) + " or is named so");
    }
    driver_.swipe(view, translation);
    return Outcome::Done;
}

// Makes at most one drag per call and returns Waiting until the text can be reached. It works in
// two modes: paging through the content while the text is not seen, and centring once it shows but
// is covered. progress_ carries the mode, the direction, the last offset and the page count from
// poll to poll.
ScriptRunner::Outcome ScriptRunner::scrollTo(const ScriptStep& step) {
    if (driver_.findReachable(step.text)) return Outcome::Done;
    auto scrollView = driver_.frontmostScrollView();
    if (!scrollView) return fail("no scroll, table or grid view is on screen");
    // Each page is scrolled once the previous one has settled (a page that loads more rows gets them first), or
    // after the settle time at the latest.
    const double now = environment_.now();
    if (!environment_.isSettled()) {
        // A negative waitingSince means no wait is running. It is set on the first busy look only,
        // so the time allowed is measured from there.
        if (progress_.waitingSince < 0) progress_.waitingSince = now;
        if (now - progress_.waitingSince < options_.stepSettleSeconds) return Outcome::Waiting;
    }
    // Cleared so that the next page gets its own full settle time.
    progress_.waitingSince = -1;
    // Counts centring drags as well as pages, which bounds the step even when the content keeps
    // growing as it is scrolled.
    if (progress_.pages >= kMostScrollPages) {
        return fail("scrolled " + std::to_string(kMostScrollPages) + " pages without seeing " + inQuotes(step.text));
    }
    const ui::Rect bounds = scrollView->bounds();
    const ui::Size content = scrollView->contentSize();
    // Horizontal is chosen only when the content fits in height but not in width. In a view of 300
    // by 500, content of 900 by 500 scrolls sideways, while content of 300 by 200 counts as
    // vertical.
    const bool vertical = content.height > bounds.height() || content.width <= bounds.width();
    const double offset = vertical ? scrollView->contentOffset().y : scrollView->contentOffset().x;
    ++progress_.pages;
    // Shown inside the scroll view but covered (under a bar, at the visible part's edge): bring it to the middle.
    if (auto shown = driver_.findFrontmost(step.text); shown && shown->isDescendantOf(scrollView.get())) {
        // An unchanged offset means "stuck" only if the previous drag was a centring one too. The
        // half-point tolerance absorbs rounding.
        if (progress_.centring && std::abs(offset - progress_.lastOffset) < 0.5) {
            return fail(describe(shown) + " stays covered by " + describe(driver_.viewAt(ScreenDriver::screenCentre(*shown))) +
                        " and the content scrolls no further");
        }
        progress_.centring = true;
        progress_.lastOffset = offset;
        const ui::Point target = shown->convertPointTo(shown->bounds().center(), scrollView.get());
        const ui::Point middle = bounds.center();
        // Both points are in the scroll view's coordinates, so their difference is the finger's
        // path: a target at y 700 with the middle at 400 gives -300, an upward drag.
        const ui::Point finger{middle.x - target.x, middle.y - target.y};
        driver_.drag(scrollView, vertical ? ui::Point{0, finger.y} : ui::Point{finger.x, 0});
        scrollView->finishScrolling();
        driver_.settle();
        return driver_.findReachable(step.text) ? Outcome::Done : Outcome::Waiting;
    }
    // Leaving the centring mode means that a later centring drag is not compared with an offset
    // left by paging.
    progress_.centring = false;
    // pages was already raised for this call, so more than 1 means an earlier drag exists to
    // compare with. Going from 1200 to 1200.2 counts as no movement: the first such end turns the
    // direction round, and the second fails the step.
    if (progress_.pages > 1 && std::abs(offset - progress_.lastOffset) < 0.5) {
        // This end is reached: go back the other way once, then give up.
        if (progress_.scrollingBack) {
            return fail("scrolled " + describe(scrollView) + " from end to end without seeing " + inQuotes(step.text));
        }
        progress_.scrollingBack = true;
    }
    progress_.lastOffset = offset;
    // The finger moves against the direction of scrolling: up to see what is below.
    const double page = 0.8 * (vertical ? bounds.height() : bounds.width());
    const double finger = progress_.scrollingBack ? page : -page;
    if (!driver_.drag(scrollView, vertical ? ui::Point{0, finger} : ui::Point{finger, 0})) {
        return fail("no finger can drag " + describe(scrollView) + ": every point of it is covered or taken");
    }
    // Like a reader who lets the content come to rest before looking.
    scrollView->finishScrolling();
    driver_.settle();
    // Waiting, rather than looping here, gives the app a chance to load more rows before the next
    // page.
    return driver_.findReachable(step.text) ? Outcome::Done : Outcome::Waiting;
}

// Serves wait with `shown` true and wait-gone with it false. The screen is looked at before the
// clock, so a text already there passes even with 0 seconds, and one that arrives late still
// passes if this look finds it.
ScriptRunner::Outcome ScriptRunner::waitFor(const ScriptStep& step, bool shown) {
    if (driver_.isShowing(step.text) == shown) return Outcome::Done;
    // A text that came and went since the last acting step, for instance while the app settled,
    // also counts as having appeared. wait-gone has no use for this, as it asks only about the
    // present screen.
    if (shown && transientTextsSinceAct_.count(step.text) > 0) return Outcome::Done;
    if (environment_.now() < progress_.deadline) return Outcome::Waiting;
    std::ostringstream why;
    why << inQuotes(step.text) << (shown ? " did not appear" : " did not go away") << " within "
        << step.seconds.value_or(kDefaultWaitSeconds) << " s";
    return fail(why.str());
}

ScriptRunner::Outcome ScriptRunner::back() {
    if (driver_.tapBack()) return Outcome::Done;
    // A touched view means a back button was found but the tap hit something else; without one
    // there was no button to tap.
    if (auto hit = driver_.lastTouchedView()) return fail("the tap on the back button landed on " + describe(hit) + " instead");
    return fail("there is no back button on screen (no navigation bar shows one, no button sits in the top-left corner)");
}

ScriptRunner::Outcome ScriptRunner::selectTab(int index) {
    auto tabs = driver_.rootTabBarController();
    if (!tabs) return fail("the main window shows no tab bar controller");
    const auto& buttons = tabs->tabBar()->itemButtons();
    // Tabs are numbered from 0, so with 4 tabs the valid numbers are 0 to 3.
    if (index < 0 || static_cast<std::size_t>(index) >= buttons.size()) {
        return fail("there are " + std::to_string(buttons.size()) + " tabs, numbered from 0");
    }
    // Holding its own pointer keeps the button alive while the tap runs app code that may change
    // the tab bar.
    const std::shared_ptr<ui::View> button = buttons[static_cast<std::size_t>(index)];
    if (!driver_.isOnScreen(button)) return fail("the tab bar is not on screen");
    if (!driver_.tap(button)) {
        return fail("the tap on tab " + std::to_string(index) + " landed on " + describe(driver_.lastTouchedView()) +
                    " instead");
    }
    return Outcome::Done;
}

// Only prepares the shared partner object; the step is done before the app asks anything of it.
// The object outlives the step, so each answer but not-installed also marks the app as installed,
// which undoes an earlier not-installed.
ScriptRunner::Outcome ScriptRunner::setPartnerAnswer(const ScriptStep& step) {
    using Answer = ScriptStep::PartnerAnswer;
    const bool installed = step.partnerAnswer != Answer::NotInstalled;
    if (step.partnerApp == ScriptStep::PartnerApp::WeChat) {
        auto& weChat = sdk::wechat::Partner::shared();
        weChat.setInstalled(installed);
        switch (step.partnerAnswer) {
        case Answer::Ok:
        case Answer::Paid: weChat.setNextAnswer(sdk::wechat::Partner::Answer::Success); break;
        case Answer::Cancelled: weChat.setNextAnswer(sdk::wechat::Partner::Answer::Cancelled); break;
        case Answer::Failed: weChat.setNextAnswer(sdk::wechat::Partner::Answer::Failed); break;
        case Answer::Denied: weChat.setNextAnswer(sdk::wechat::Partner::Answer::Denied); break;
        // No answer is set here, so one prepared earlier stays as it was.
        case Answer::NotInstalled: break;
        }
        return Outcome::Done;
    }
    auto& alipay = sdk::alipay::Partner::shared();
    alipay.setInstalled(installed);
    switch (step.partnerAnswer) {
    case Answer::Ok:
    case Answer::Paid: alipay.setNextAnswer(sdk::alipay::Partner::Answer::Success); break;
    case Answer::Cancelled: alipay.setNextAnswer(sdk::alipay::Partner::Answer::Cancelled); break;
    case Answer::Failed:
    // Denied is not among the Alipay answers a script can give; it shares the case of Failed so
    // that each value is handled.
    case Answer::Denied: alipay.setNextAnswer(sdk::alipay::Partner::Answer::Failed); break;
    case Answer::NotInstalled: break;
    }
    return Outcome::Done;
}

// Works in two stages, told apart by `holding`: the first call presses the button, and later calls
// wait for the deadline and lift the finger. The file and the button are checked before anything
// is changed, so those failures leave no finger down and no microphone file set.
ScriptRunner::Outcome ScriptRunner::record(const ScriptStep& step) {
    if (!progress_.holding) {
        // A relative path is the script's own, as for photos.
        std::filesystem::path file(step.text);
        // For a script tests/chat/a.txt, `record hi.wav` reads tests/chat/hi.wav. A script name
        // without a folder leaves the path relative to the working directory.
        if (file.is_relative()) file = std::filesystem::path(script_.name).parent_path() / file;
        const auto sound = media::WavFile::read(file);
        if (!sound.audio) return fail("cannot record " + inQuotes(file.string()) + ": " + sound.error);
        auto button = driver_.findFrontmost(kTalkButton);
        if (!button) {
            return fail(std::string("no hold-to-talk button (") + kTalkButton +
                        ") is on screen; switch the input to voice first");
        }
        // The file plays into the microphone from the moment the finger goes down.
        media::AudioDevices::setMicrophoneFile(file);
        if (!driver_.pressAndHold(button)) {
            // The microphone file is set for the whole app, so it has to be taken back when the
            // press fails, or later recordings would hear it.
            media::AudioDevices::setMicrophoneFile(std::nullopt);
            return fail("the finger on " + describe(button) + " landed on " + describe(driver_.lastTouchedView()) +
                        " instead");
        }
        progress_.holding = true;
        // Without SECONDS the button is held for as long as the file plays: a file of 2.5 s begun
        // at time 30 is held until 32.5.
        progress_.deadline = environment_.now() + step.seconds.value_or(sound.audio->duration());
        return Outcome::Waiting;
    }
    if (environment_.now() < progress_.deadline) return Outcome::Waiting;
    // The finger goes up first, so the file is still the microphone's source when the app ends its
    // recording.
    driver_.liftFinger();
    media::AudioDevices::setMicrophoneFile(std::nullopt);
    return Outcome::Done;
}

// A relative path is used as written, from the working directory, and not from the script's folder
// as for record and add-photo.
ScriptRunner::Outcome ScriptRunner::screenshot(const ScriptStep& step) {
    const std::filesystem::path path(step.text);
    std::error_code error;
    // The error code keeps a failure here from throwing; whether the step passes is decided by the
    // write that follows.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
    if (!environment_.writeScreenshot(path)) return fail("could not write " + inQuotes(step.text));
    return Outcome::Done;
}

ScriptRunner::Outcome ScriptRunner::addPhoto(const ScriptStep& step) {
    namespace fs = std::filesystem;
    fs::path source(step.text);
    // A relative path is the script's own: photos travel with the script that uses them.
    if (source.is_relative()) source = fs::path(script_.name).parent_path() / source;
    // The picture is loaded only to prove that it can be read, before the library is touched.
    if (!ui::Image::fromFile(source)) return fail(inQuotes(source.string()) + " is not a PNG or JPEG picture");
    const fs::path library = media::ImagePicker::photoLibraryFolder();
    std::error_code error;
    // The folder may not exist yet when the first photo is added.
    base::PrivateFiles::makeFolders(library, &error);
    // The library lists its photos in name order: numbered names keep them in the order they were added.
    std::size_t number = media::ImagePicker::photoLibraryPhotos().size();
    fs::path target;
    // Numbering starts after the count and skips names in use: with IMG_0001.png and IMG_0003.png
    // present, a new PNG tries IMG_0003.png, finds it taken and becomes IMG_0004.png.
    do {
        char name[32];
        // Padding to four digits makes name order agree with number order up to 9999. The buffer
        // also holds the longest 64-bit number: 4 characters, 20 digits and the ending zero make
        // 25.
        std::snprintf(name, sizeof name, "IMG_%04zu", ++number);
        target = library / (name + source.extension().string());
    } while (fs::exists(target, error));
    if (!base::PrivateFiles::copy(source, target, &error)) return fail("could not add " + inQuotes(source.string()) + " to the photo library: " + error.message());
    return Outcome::Done;
}

} // namespace testing
