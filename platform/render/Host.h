#pragma once

#include "platform/render/HostOptions.h"
#include "platform/ui/Application.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace render {

class Renderer;

// Runs the app on a desktop. With a display (and without --headless) it opens a window of the screen's size,
// turns mouse, wheel and keyboard into touches, scrolling and typing (PointerInput), drives the main run loop
// between events and redraws at most 60 times a second when something may have changed. Headless it only runs
// the main run loop; with --screenshot it waits until start-up has settled, writes the picture and returns.
//
// "Settled" means: the app reports no pending work (the probe the app sets, e.g. its HTTP requests in flight),
// no view animation is pending, and the main run loop had nothing left to do on two turns in a row.
//
// A turn handler (set by whoever automates the app, e.g. a script runner) is called on every turn of the main
// run loop, headless or windowed; the value it returns ends the run with that exit code. Headless, the run then
// lasts until the handler returns or the application terminates.
//
// The host runs the main run loop turn by turn (RunLoop::runTurn) and looks at its window's events, its turn
// handler and a stop request between turns, so work that keeps posting work never keeps it from touches or from
// ending.
class Host {
public:
    static constexpr const char* kUsage =
        "usage: kelvora [--help] [--headless] [--screenshot PATH] [--screen WxH] [--settle-timeout SECONDS]\n"
        "               [--script FILE]";
    // The exit code of a malformed command line; nothing was launched.
    static constexpr int kUsageErrorCode = 2;
    // Says on standard error why the command line cannot be used, and the usage; answers kUsageErrorCode.
    static int refuseCommandLine(std::string_view error);

    using TurnHandler = std::function<std::optional<int>()>;
    // Seconds until the turn handler must be called again even if nothing in the app changed (nothing: only when it
    // changes). A headless host sleeps until then, or until work is posted, a stop is asked or the app ends.
    using NextLook = std::function<std::optional<double>()>;
    // The longest a headless host with a turn handler sleeps without calling it.
    static constexpr double kLongestLook = 1.0;

    explicit Host(HostOptions options);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // What --help prints: the usage, the options and `more`, the program's own part (such as the environment it
    // reads).
    static std::string help(std::string_view more = {});

    // Parses argv and runs; prints argument errors to stderr and returns 2 for them, the help to stdout and 0.
    static int main(int argc, char** argv, const ui::Application::DelegateFactory& delegateFactory,
                    std::function<bool()> hasPendingWork = {});

    const HostOptions& options() const { return options_; }
    // Answers true while the app still has work in flight that a screenshot should wait for. Pictures need not
    // count: the host waits for those the screen shows (to arrive, then to decode) itself.
    void setPendingWorkProbe(std::function<bool()> hasPendingWork) { hasPendingWork_ = std::move(hasPendingWork); }
    // Without `nextLook` the handler is called every few hundredths of a second.
    void setTurnHandler(TurnHandler handler, NextLook nextLook = {}) {
        turnHandler_ = std::move(handler);
        nextLook_ = std::move(nextLook);
    }

    // Applies the screen size, launches the app and runs it until the window closes (or, headless with a
    // screenshot path, until the picture is written). Returns the process exit code.
    int run(const ui::Application::DelegateFactory& delegateFactory);

    // Whether the app is settled right now (one check; see above).
    bool isSettledNow() const;
    // Runs the main run loop until settled or `timeoutSeconds` of real time passed; true when settled.
    bool runUntilSettled(double timeoutSeconds);
    // Loads the fonts of the text on show while nothing else is due (a screenshot's settling).
    void loadFontsWhileWaiting();
    // The screen as a PNG file.
    bool writeScreenshot(const std::filesystem::path& path);

    // Ends the run after the current turn (the app's own "quit"), headless or windowed; safe from any thread.
    void quit();

    // The end of the program asked from outside (SIGTERM, SIGINT), from any thread, even from a thread that waits
    // for signals: every host of the process, running or still to run, ends its run after the turn under way,
    // however much work the app keeps queuing, without waiting for the main run loop to get to a task.
    static void requestStop();
    static bool stopRequested();
    static void resetStopRequestForTesting();

    // Whether a window can be opened here (SDL2 loads and its video subsystem starts).
    static bool displayAvailable();
    // Asks an open window's event loop to end, as closing the window does; nothing without a window. Any thread.
    static void pushQuitEvent();
    // Whether a host's window is open now. Any thread.
    static bool hasWindow();
    // Opens a web page in the computer's browser (xdg-open) while a window is open, for a person at the computer;
    // answers false, opening nothing, when the program runs headless or the desktop has no xdg-open.
    static bool openInBrowser(const std::string& url);

private:
    int runHeadless();
    int runWindowed();
    // Headless: runs the loop until the turn handler (if any) returns a code, the app terminates or the host is
    // asked to stop.
    int runLoopHeadless();
    bool mustStop() const { return quitRequested_ || stopRequested(); }

    HostOptions options_;
    std::function<bool()> hasPendingWork_;
    TurnHandler turnHandler_;
    NextLook nextLook_;
    std::unique_ptr<Renderer> renderer_;
    std::atomic<bool> quitRequested_ = false;
};

} // namespace render
