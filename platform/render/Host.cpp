#include "platform/render/Host.h"

#include "platform/base/Clock.h"
#include "platform/base/Dispatch.h"
#include "platform/base/LogLine.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/render/DesktopBrowser.h"
#include "platform/render/Renderer.h"
#include "platform/render/SdlVideo.h"
#include "platform/render/TextDrawing.h"
#include "platform/ui/Animation.h"
#include "platform/ui/PointerInput.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/web/WebEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>

namespace render {

namespace {

constexpr double kFrameInterval = 1.0 / 60.0;

// Whether a window of the host is open (the windowed loop runs).
std::atomic<bool> windowOpen = false;
// The program was asked to end from outside (Host::requestStop).
std::atomic<bool> stopRequestedFlag = false;
// The share of a frame the windowed loop spends on queued work before it looks at events again.
constexpr double kWorkPerFrame = 0.008;
// How long a headless run without a turn handler waits at most: only a bound, as whatever ends its run (the
// application's termination, a quit, a stop) wakes it at once.
constexpr double kIdleSlice = 3600;
// The settle loop wakes for work posted to it and when background work ends; this bounds each wait besides.
constexpr double kSettleSlice = 0.02;
constexpr double kSettleConfirmation = 0.00025;
// A turn handler's next look counts as sooner than the wait under way only by more than this.
constexpr double kLookTolerance = 0.001;

double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The SDL window, its renderer and the texture the screen is copied into; everything is released on destruction.
class SdlWindow {
public:
    ~SdlWindow() {
        if (!sdl_) return;
        if (texture_) sdl_->DestroyTexture(texture_);
        if (renderer_) sdl_->DestroyRenderer(renderer_);
        if (window_) sdl_->DestroyWindow(window_);
        // A full shutdown also unloads the video back end's helpers; only the host uses SDL.
        if (initialised_) sdl_->Quit();
    }

    bool open(ui::Size points, double scale) {
        sdl_ = SdlVideo::load();
        if (!sdl_ || sdl_->InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        initialised_ = true;
        window_ = sdl_->CreateWindow("Kelvora", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     static_cast<int>(points.width), static_cast<int>(points.height),
                                     SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) return false;
        renderer_ = sdl_->CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer_) renderer_ = sdl_->CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) return false;
        sdl_->SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        pixelWidth_ = static_cast<int>(std::ceil(points.width * scale));
        pixelHeight_ = static_cast<int>(std::ceil(points.height * scale));
        // Our bitmaps are R, G, B, A bytes in memory, which SDL calls RGBA32 on every byte order.
        texture_ = sdl_->CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, pixelWidth_,
                                       pixelHeight_);
        return texture_ != nullptr;
    }

    void present(const base::Bitmap& bitmap) {
        if (bitmap.width() != pixelWidth_ || bitmap.height() != pixelHeight_) return;
        sdl_->UpdateTexture(texture_, nullptr, bitmap.pixels().data(), bitmap.width() * 4);
        sdl_->RenderClear(renderer_);
        sdl_->RenderCopy(renderer_, texture_, nullptr, nullptr);
        sdl_->RenderPresent(renderer_);
    }

    const SdlVideo& sdl() const { return *sdl_; }

    // Mouse positions arrive in window coordinates, which are screen points (the window has the screen's size).
    ui::Point toPoints(int x, int y) const { return {static_cast<double>(x), static_cast<double>(y)}; }

private:
    const SdlVideo* sdl_ = nullptr;
    bool initialised_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int pixelWidth_ = 0;
    int pixelHeight_ = 0;
};

// Feeds one SDL event to the input mapping; returns false when the window is closed.
bool handle(const SDL_Event& event, ui::PointerInput& input, const SdlWindow& window) {
    // When the event happened, not when the loop got to it: a drag's speed comes from these times, and events
    // queue up while a frame is drawn.
    const double now = event.common.timestamp / 1000.0;
    switch (event.type) {
    case SDL_QUIT: return false;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT) input.press(window.toPoints(event.button.x, event.button.y), now);
        break;
    case SDL_MOUSEMOTION:
        if (input.isPressed()) input.move(window.toPoints(event.motion.x, event.motion.y), now);
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT) input.release(window.toPoints(event.button.x, event.button.y), now);
        break;
    case SDL_MOUSEWHEEL: {
        // Where the pointer was when the wheel turned, and by how much (touchpads turn it by fractions).
        const int x = event.wheel.mouseX;
        const int y = event.wheel.mouseY;
        const double flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0 : 1.0;
        // Wheel up (positive y) shows what is above: the content offset goes down.
        input.scroll(window.toPoints(x, y), {flip * event.wheel.preciseX * ui::PointerInput::kWheelStep,
                                             -flip * event.wheel.preciseY * ui::PointerInput::kWheelStep});
        break;
    }
    case SDL_TEXTINPUT: input.insertText(event.text.text); break;
    case SDL_KEYDOWN:
        switch (event.key.keysym.sym) {
        case SDLK_BACKSPACE: input.deleteBackward(); break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: input.pressReturn(); break;
        default: break;
        }
        break;
    default: break;
    }
    return true;
}

} // namespace

Host::Host(HostOptions options) : options_(std::move(options)), renderer_(std::make_unique<Renderer>()) {
    installViewSnapshots();
    // Web views show their pages on the desktop as on the phone.
    web::WebEngine::install();
}

Host::~Host() = default;

int Host::refuseCommandLine(std::string_view error) {
    // The error quotes the command line.
    std::cerr << base::LogLine("kelvora:").text(error).str() << "\n" << kUsage << "\n";
    return kUsageErrorCode;
}

int Host::main(int argc, char** argv, const ui::Application::DelegateFactory& delegateFactory,
               std::function<bool()> hasPendingWork) {
    auto parsed = HostOptions::parse(argc, argv);
    if (!parsed.options) return refuseCommandLine(parsed.error);
    if (parsed.options->help) {
        std::cout << help();
        return 0;
    }
    Host host(*parsed.options);
    host.setPendingWorkProbe(std::move(hasPendingWork));
    return host.run(delegateFactory);
}

std::string Host::help(std::string_view more) {
    std::string text = std::string(kUsage) + "\n\nOptions:\n" + HostOptions::kOptionsHelp;
    if (!more.empty()) text += "\n" + std::string(more);
    return text;
}

bool Host::displayAvailable() {
    const SdlVideo* sdl = SdlVideo::load();
    if (!sdl) return false;
    const bool available = sdl->InitSubSystem(SDL_INIT_VIDEO) == 0;
    sdl->Quit();
    return available;
}

bool Host::hasWindow() { return windowOpen; }

void Host::requestStop() {
    stopRequestedFlag = true;
    // A headless run looks at it after the turn under way, or wakes at once; a window's loop hears the quit event.
    base::RunLoop::main().interrupt();
    pushQuitEvent();
}

bool Host::stopRequested() { return stopRequestedFlag; }

void Host::quit() {
    quitRequested_ = true;
    base::RunLoop::main().interrupt();
}

void Host::resetStopRequestForTesting() { stopRequestedFlag = false; }

bool Host::openInBrowser(const std::string& url) {
    // Headless there is nobody at the computer to see a browser; a script's run must not start one.
    if (!windowOpen) return false;
    return DesktopBrowser::open(url);
}

void Host::pushQuitEvent() {
    const SdlVideo* sdl = SdlVideo::ifLoaded();
    if (!sdl) return;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    sdl->PushEvent(&quit);
}

bool Host::isSettledNow() const {
    // As before a frame: layout may make cells that ask for pictures, which are then work on its way.
    Renderer::layOutWindows(ui::Application::shared().windows());
    if (hasPendingWork_ && hasPendingWork_()) return false;
    // With the replies in, the pictures the screen would draw now are awaited and decoded, in parallel, while the
    // rest settles (each check looks again, as what settles may show others): only those on show by then, so a
    // placeholder replaced before it is ever drawn, or a feed under a cover, costs neither a wait nor pixels. For a
    // screenshot, the glyphs of the text on show are rasterised on the side meanwhile.
    const auto onShow =
        renderer_->decodePicturesOnShow(ui::Application::shared().windows(), ui::Screen::main().size(),
                                        ui::Screen::main().scale(), options_.screenshotPath.has_value());
    if (onShow.decoding > 0 || onShow.arriving > 0) return false;
    if (ui::ViewAnimations::pendingCount() > 0) return false;
    // A screen still sliding in or out (push, pop, present, dismiss) ends on the clock, later: until then the
    // screens on show are not the ones the slide ends on.
    if (ui::ViewController::hasPendingTransitions()) return false;
    // Background work (decoding, storing) may still post what changes the screen.
    if (!base::dispatch::backgroundIdle()) return false;
    // Only work due now counts; timers waiting for later (a countdown, a refresh) do not keep start-up busy.
    return base::RunLoop::main().isIdleAt(base::Clock::current().now());
}

// While start-up only waits (for replies, for pictures), the fonts of the text on show are looked up, on the
// renderer's text thread, for the first frame.
void Host::loadFontsWhileWaiting() {
    if (!base::RunLoop::main().isIdleAt(base::Clock::current().now())) return;
    renderer_->loadFontsOnShow(ui::Application::shared().windows(), ui::Screen::main().size(),
                               ui::Screen::main().scale(), std::numeric_limits<std::size_t>::max());
}

bool Host::runUntilSettled(double timeoutSeconds) {
    auto& loop = base::RunLoop::main();
    const double giveUp = steadySeconds() + std::max(0.0, timeoutSeconds);
    while (true) {
        const bool settled = loop.runUntil(
            [&] {
                if (isSettledNow()) return true;
                if (options_.screenshotPath) loadFontsWhileWaiting();
                return false;
            },
            kSettleSlice);
        if (settled) {
            // Settled twice in a row, a moment apart: a completion posted from another thread in between would have
            // shown up. The moment is short, so that a screenshot of a settled start-up is not held back a slice.
            loop.runUntil([] { return false; }, kSettleConfirmation);
            if (isSettledNow()) return true;
        }
        if (steadySeconds() >= giveUp || mustStop()) return false;
    }
}

bool Host::writeScreenshot(const std::filesystem::path& path) {
    return renderer_->writeScreenPng(ui::Application::shared().windows(), ui::Screen::main().size(),
                                     ui::Screen::main().scale(), path);
}

int Host::run(const ui::Application::DelegateFactory& delegateFactory) {
    if (options_.screenSize) ui::Screen::main().setSize(*options_.screenSize);
    ui::Application::shared().launch(delegateFactory);
    if (!options_.headless) {
        // The fonts of the text the launch put on show load on the renderer's text thread while the window opens,
        // rather than in its first frame, which comes at once; a screen with no text on show (the guide) loads none.
        Renderer::layOutWindows(ui::Application::shared().windows());
        renderer_->loadFontsOnShow(ui::Application::shared().windows(), ui::Screen::main().size(),
                                   ui::Screen::main().scale(), std::numeric_limits<std::size_t>::max());
        const int code = runWindowed();
        if (code >= 0) return code;
        std::cerr << base::LogLine("kelvora: no display available, running headless").str() << "\n";
    }
    return runHeadless();
}

int Host::runHeadless() {
    if (!options_.screenshotPath) return runLoopHeadless();
    if (!runUntilSettled(options_.settleTimeoutSeconds)) {
        if (mustStop()) return 0;
        std::cerr << base::LogLine("kelvora: start-up did not settle within")
                         .count(options_.settleTimeoutSeconds)
                         .words(" s; taking the screenshot anyway")
                         .str()
                  << "\n";
    }
    if (!writeScreenshot(*options_.screenshotPath)) {
        std::cerr << base::LogLine("kelvora: could not write").text(options_.screenshotPath->string()).str() << "\n";
        return 1;
    }
    std::cout << "kelvora: screenshot written to " << std::filesystem::absolute(*options_.screenshotPath).string()
              << "\n";
    return turnHandler_ ? runLoopHeadless() : 0;
}

int Host::runLoopHeadless() {
    // The application's termination ends the run, and so does a stop request, which needs no turn of the loop.
    std::atomic<bool> terminated = false;
    const base::ObserverToken observer = base::NotificationCenter::defaultCenter().addObserver(
        ui::Application::kWillTerminateNotification, nullptr, [&terminated](const base::Notification&) {
            terminated = true;
            base::RunLoop::main().interrupt();
        });
    std::optional<int> code;
    auto& loop = base::RunLoop::main();
    // How long the loop may sleep before the handler's next look: a handler that says when it needs one (a script
    // sleeping, waiting for a text until its deadline) is not woken before, unless the app changes.
    const auto slice = [this] {
        if (!turnHandler_) return kIdleSlice;
        if (!nextLook_) return kSettleSlice;
        const auto next = nextLook_();
        return next ? std::clamp(*next, 0.0, kLongestLook) : kLongestLook;
    };
    // Each wait ends at its slice even while work keeps coming, so the handler and the stop request get their look.
    while (!code && !terminated && !mustStop()) {
        const double wait = slice();
        const double until = steadySeconds() + wait;
        loop.runUntil(
            [&] {
                if (!code && turnHandler_) code = turnHandler_();
                if (code.has_value() || terminated || mustStop()) return true;
                // What the handler just did may want its next look sooner than this wait ends.
                return nextLook_ && steadySeconds() + slice() + kLookTolerance < until;
            },
            wait);
    }
    return code.value_or(0);
}

// Returns -1 when no window could be opened, so the caller can fall back to headless.
int Host::runWindowed() {
    SdlWindow window;
    if (!window.open(ui::Screen::main().size(), ui::Screen::main().scale())) return -1;
    windowOpen = true;
    struct WindowClosed {
        ~WindowClosed() { windowOpen = false; }
    } windowClosed;
    ui::PointerInput input;
    auto& loop = base::RunLoop::main();
    bool running = true;
    bool dirty = true;
    bool textInputOn = false;
    bool screenshotPending = options_.screenshotPath.has_value();
    int quietTurns = 0;
    double lastFrame = 0;
    std::optional<int> handlerCode;
    // Runs the loop's turns while work is due, for a share of a frame at most: work that keeps posting work leaves
    // the events, the frame and a stop their turn.
    const auto runDueWork = [&loop, &dirty] {
        const double until = steadySeconds() + kWorkPerFrame;
        while (loop.runTurn() > 0) {
            dirty = true;
            if (steadySeconds() >= until) break;
        }
    };
    while (running && !mustStop()) {
        runDueWork();
        SDL_Event event;
        // With work still due the events are only looked at, not waited for.
        const bool workDue = !loop.isIdleAt(base::Clock::current().now());
        if (window.sdl().WaitEventTimeout(&event, workDue ? 0 : static_cast<int>(kFrameInterval * 1000))) {
            running = handle(event, input, window);
            while (running && window.sdl().PollEvent(&event)) running = handle(event, input, window);
            dirty = true;
        }
        if (!running || mustStop()) break;
        runDueWork();
        if (turnHandler_) {
            handlerCode = turnHandler_();
            if (handlerCode) running = false;
            dirty = true;
        }
        // The input method is on only while something can take text.
        const bool wantsText = ui::PointerInput::acceptsText();
        if (wantsText != textInputOn) {
            if (wantsText) window.sdl().StartTextInput();
            else window.sdl().StopTextInput();
            textInputOn = wantsText;
        }
        // Pending animations and layer animations change what is on screen as the clock moves.
        if (ui::ViewAnimations::pendingCount() > 0 || ui::ViewAnimations::attachedLayerAnimationCount() > 0) {
            dirty = true;
        }
        const double now = steadySeconds();
        if (dirty && now - lastFrame >= kFrameInterval) {
            // The pictures this frame shows decode side by side on the pool rather than one after another in it.
            Renderer::layOutWindows(ui::Application::shared().windows());
            renderer_->decodePicturesOnShow(ui::Application::shared().windows(), ui::Screen::main().size(),
                                            ui::Screen::main().scale());
            window.present(renderer_->renderScreen(ui::Application::shared().windows(), ui::Screen::main().size(),
                                                   ui::Screen::main().scale()));
            lastFrame = now;
            dirty = false;
        }
        if (screenshotPending) {
            quietTurns = isSettledNow() ? quietTurns + 1 : 0;
            if (quietTurns >= 2) {
                screenshotPending = false;
                if (writeScreenshot(*options_.screenshotPath)) {
                    std::cout << "kelvora: screenshot written to "
                              << std::filesystem::absolute(*options_.screenshotPath).string() << "\n";
                }
            }
        }
    }
    return handlerCode.value_or(0);
}

} // namespace render
