#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/testing/Script.h"

namespace testing {

class ScreenDriver;

// Carries out a UI script on the running app, step by step, on the main run loop. It never runs the loop itself:
// whoever runs the app (the desktop host, a test) calls `poll` on every turn of the loop, and `poll` carries out
// what can be done now and returns while a step waits (for a text, for the app to settle, for time to pass).
//
// Before the first step, after every step that acts on the app (taps, typing, scrolling, URLs, pushes …) and after
// every wait or sleep (what it waited for may be the first of several replies) the runner waits until the app has
// settled (see Environment::isSettled), but never longer than the options say; a step that does not settle in time
// is not a failure, later steps see whatever the app shows then.
//
// Every screen the app settles on (the first screen, and the one after each step that acts or waits) is looked over
// for texts a person cannot read whole (LayoutCheck: covered by another view of their container, or cut where their
// screen did not ask for it); one fails the step that led there (the first step for the first screen), naming the
// views.
class ScriptRunner {
public:
    // What the runner needs from the program that runs the app.
    class Environment {
    public:
        virtual ~Environment() = default;
        // Seconds on a clock that moves on while the loop runs; waits and sleeps are measured with it.
        virtual double now() = 0;
        // Whether the app has nothing in flight: no requests, no animations, no work due now.
        virtual bool isSettled() = 0;
        // Writes the screen as a PNG file at the screen's scale.
        virtual bool writeScreenshot(const std::filesystem::path& path) = 0;
    };

    struct Options {
        // Longest wait for the first screen to settle before the first step.
        double startSettleSeconds = 20;
        // Longest wait for the app to settle after a step that acts.
        double stepSettleSeconds = 10;
    };

    enum class State { Running, Passed, Failed };

    // How long `wait` and `wait-gone` wait without SECONDS.
    static constexpr double kDefaultWaitSeconds = 10;
    // Settled polls in a row that count as settled (a reply posted from another thread in between shows up), this
    // far apart.
    static constexpr int kQuietPolls = 2;
    static constexpr double kQuietPollSeconds = 0.02;
    // Longest a `scroll-to` scrolls before it gives up, in pages.
    static constexpr int kMostScrollPages = 200;
    // What `record` holds: the chat's hold-to-talk button, by its identifier.
    static constexpr const char* kTalkButton = "recordButton";

    // `out` receives what `dump` prints.
    ScriptRunner(Script script, Environment& environment, ScreenDriver& driver, std::ostream& out);
    ScriptRunner(Script script, Environment& environment, ScreenDriver& driver, std::ostream& out, Options options);

    // Carries out the steps that can run now; returns the state after that.
    State poll();
    // Seconds until `poll` must be called again even if the app does not change (the end of a sleep or of a wait's
    // time, the next of the quiet polls that tell a settled app); whoever runs the loop may sleep until then, unless
    // the app changes first.
    double secondsToNextLook() const;
    State state() const { return state_; }

    // After a failure: the step, why it failed and what was on screen then.
    const ScriptStep* failedStep() const;
    const std::string& failureReason() const { return failureReason_; }
    const std::vector<std::string>& visibleTextsAtFailure() const { return visibleTexts_; }
    // The failure for people: "NAME:LINE: STEP", the reason and the visible texts, one per line.
    std::string failureReport() const;

private:
    enum class Outcome { Done, Waiting, Failed };
    struct StepProgress {
        bool started = false;
        double deadline = 0;
        // scroll-to: the pages scrolled, the direction it scrolls in and the offset before the last move.
        int pages = 0;
        bool scrollingBack = false;
        // scroll-to: the text is shown but covered, and the last move tried to bring it to the middle.
        bool centring = false;
        double lastOffset = -1;
        double waitingSince = -1;
        // record: the finger is down on the hold-to-talk button.
        bool holding = false;
    };

    Outcome carryOut(const ScriptStep& step);
    Outcome fail(std::string reason);
    Outcome tap(const ScriptStep& step);
    Outcome swipe(const ScriptStep& step);
    Outcome scrollTo(const ScriptStep& step);
    Outcome waitFor(const ScriptStep& step, bool shown);
    Outcome clear();
    Outcome pressReturn();
    Outcome back();
    Outcome selectTab(int index);
    Outcome setPartnerAnswer(const ScriptStep& step);
    Outcome screenshot(const ScriptStep& step);
    Outcome record(const ScriptStep& step);
    Outcome addPhoto(const ScriptStep& step);
    static bool acts(const ScriptStep& step);
    // wait, wait-gone and sleep: the app may have come to show something new when they end.
    static bool waitsForTheApp(const ScriptStep& step);
    void startSettling(double seconds);
    bool stillSettling();
    void noteTransientTexts();
    // Looks the settled screen over; false (the step failed) when a text on it is covered or cut.
    bool layoutHolds();

    Script script_;
    Environment& environment_;
    ScreenDriver& driver_;
    std::ostream& out_;
    Options options_;
    State state_ = State::Running;
    std::size_t next_ = 0;
    StepProgress progress_;
    bool settling_ = false;
    double settleDeadline_ = 0;
    int quietPolls_ = 0;
    // The app settled and its screen is still to be looked over.
    bool settledScreenToCheck_ = false;
    // The step after which the app is settling (none for the first screen), and the step that failed.
    std::optional<std::size_t> settlingAfter_;
    std::size_t failed_ = 0;
    std::string failureReason_;
    std::vector<std::string> visibleTexts_;
    // Toast and HUD texts seen since the last step that acted: such a message may come and go while the app
    // settles (a reply's toast outlives its second less than the pictures it brings take to decode on a busy
    // machine), and a `wait` for it still counts it as having appeared.
    std::set<std::string> transientTextsSinceAct_;
};

} // namespace testing
