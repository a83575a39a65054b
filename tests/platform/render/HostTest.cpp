#include "RenderTestSupport.h"

#include "../ui/TouchableList.h"

#include "platform/base/Bitmap.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Sandbox.h"
#include "platform/net/ImageLoader.h"
#include "platform/render/DesktopBrowser.h"
#include "platform/render/Host.h"
#include "platform/render/HostOptions.h"
#include "platform/render/SdlVideo.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "tests/platform/net/NetTestSupport.h"

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(KELVORA_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace rendertest {
namespace {

render::HostOptionsParseResult parse(std::vector<const char*> args) {
    args.insert(args.begin(), "kelvora");
    return render::HostOptions::parse(static_cast<int>(args.size()), args.data());
}

TEST(RenderHostOptionsTest, ReadsTheHostsArguments) {
    auto plain = parse({});
    ASSERT_TRUE(plain.options);
    EXPECT_FALSE(plain.options->headless);
    EXPECT_FALSE(plain.options->screenshotPath);
    EXPECT_FALSE(plain.options->screenSize);

    EXPECT_FALSE(plain.options->scriptPath);
    EXPECT_FALSE(plain.options->help);

    auto full = parse({"--headless", "--screenshot", "out/kelvora.png", "--screen", "320x568",
                       "--settle-timeout=2.5", "--script", "docs/tour.kvs"});
    ASSERT_TRUE(full.options) << full.error;
    EXPECT_TRUE(full.options->headless);
    EXPECT_EQ(full.options->scriptPath, std::filesystem::path("docs/tour.kvs"));
    EXPECT_EQ(full.options->screenshotPath, std::filesystem::path("out/kelvora.png"));
    EXPECT_EQ(full.options->screenSize, (ui::Size{320, 568}));
    EXPECT_DOUBLE_EQ(full.options->settleTimeoutSeconds, 2.5);

    auto inlineForms = parse({"--screen=414X736", "--screenshot=a.png", "--script=walk.kvs"});
    ASSERT_TRUE(inlineForms.options);
    EXPECT_EQ(inlineForms.options->scriptPath, std::filesystem::path("walk.kvs"));
    EXPECT_EQ(inlineForms.options->screenSize, (ui::Size{414, 736}));
    EXPECT_EQ(inlineForms.options->screenshotPath, std::filesystem::path("a.png"));

    for (const char* asking : {"--help", "-h"}) {
        auto help = parse({"--headless", asking});
        ASSERT_TRUE(help.options) << asking;
        EXPECT_TRUE(help.options->help) << asking;
    }
}

TEST(RenderHostOptionsTest, MalformedValuesAreErrorsNotGuesses) {
    const std::vector<std::vector<const char*>> bad = {
        {"--screen"},          {"--screen", "320"},       {"--screen", "0x568"},     {"--screen", "-320x568"},
        {"--screen", "axb"},   {"--screen", "320x568x2"}, {"--screen", "99999x10"},  {"--screen", "nanxinf"},
        {"--screenshot"},      {"--screenshot="},         {"--settle-timeout", "-1"}, {"--settle-timeout", "soon"},
        {"--script"},          {"--script="},
        // The program takes nothing else: a mistyped option or a stray word is an error, not ignored.
        {"--app-flag"},        {"--scrren", "320x568"},   {"-x"},                    {"screenshot.png"},
        {"--headless=yes"},    {"--help=please"},
    };
    for (const auto& args : bad) {
        auto result = parse(args);
        EXPECT_FALSE(result.options) << args.front() << " " << (args.size() > 1 ? args[1] : "");
        EXPECT_FALSE(result.error.empty());
    }
    EXPECT_EQ(parse({"--headless", "--scrren=320x568"}).error, "unknown option --scrren=320x568");
    EXPECT_EQ(parse({"kelvora.png"}).error, "unexpected argument kelvora.png");
    EXPECT_EQ(render::HostOptions::parseScreenSize("375x667"), (ui::Size{375, 667}));
    EXPECT_EQ(render::HostOptions::parseScreenSize("375.5x667"), (ui::Size{375.5, 667}));
}

using RenderHostTest = RenderTest;

TEST_F(RenderHostTest, SettledOnlyWithoutPendingWorkAnimationsOrDueTasks) {
    render::Host host(render::HostOptions{});
    EXPECT_TRUE(host.isSettledNow());

    bool requestsInFlight = true;
    host.setPendingWorkProbe([&] { return requestsInFlight; });
    EXPECT_FALSE(host.isSettledNow());
    EXPECT_FALSE(host.runUntilSettled(0.05));
    requestsInFlight = false;
    EXPECT_TRUE(host.isSettledNow());

    auto view = ui::View::create({0, 0, 10, 10});
    ui::View::animate(0.3, [&] { view->setAlpha(0.5); });
    EXPECT_FALSE(host.isSettledNow());
    clock->advance(0.3);
    EXPECT_TRUE(host.runUntilSettled(30));

    // Work due now keeps it busy; a timer due later does not.
    base::RunLoop::main().post([] {});
    EXPECT_FALSE(host.isSettledNow());
    base::RunLoop::main().runUntilIdle();
    base::RunLoop::main().postDelayed(60, [] {});
    EXPECT_TRUE(host.isSettledNow());
}

// A view that, once laid out, has work on its way (as a cell asking for its picture).
class WorkOnLayoutView : public ui::View {
public:
    using ui::View::View;
    void layoutSubviews() override {
        ui::View::layoutSubviews();
        laidOut = true;
    }
    bool laidOut = false;
};

// The settle check lays out as a frame would, so what layout starts counts as work; background work counts too,
// until it ends, though it posts nothing.
TEST_F(RenderHostTest, SettlingLaysOutFirstAndWaitsForBackgroundWork) {
    render::Host host(render::HostOptions{});
    auto window = ui::Window::create({0, 0, 100, 100});
    window->makeKeyAndVisible();
    auto view = std::make_shared<WorkOnLayoutView>(ui::Rect{0, 0, 50, 50});
    window->addSubview(view);
    view->setNeedsLayout();
    host.setPendingWorkProbe([&] { return view->laidOut; });
    EXPECT_FALSE(host.isSettledNow()) << "layout started work";
    EXPECT_TRUE(view->laidOut);
    view->laidOut = false;

    std::atomic<bool> release = false;
    base::dispatch::background([&release] {
        while (!release) std::this_thread::yield();
    });
    EXPECT_FALSE(host.isSettledNow()) << "background work running";
    release = true;
    EXPECT_TRUE(host.runUntilSettled(30));
    window->setHidden(true);
}

// Once the replies are in, settling waits for the pictures on show to decode, and leaves the rest undecoded: while
// replies are on their way nothing is decoded (a placeholder may yet be replaced).
TEST_F(RenderHostTest, SettlingDecodesThePicturesOnShowOnceRepliesAreIn) {
    render::Host host(render::HostOptions{});
    auto window = ui::Window::create({0, 0, 375, 667});
    window->makeKeyAndVisible();
    const std::string png = *base::Bitmap::filled(8, 8, 0x00FF00FFu).encodePng();
    auto showing = [&](ui::View& parent, const ui::Rect& frame) {
        auto button = ui::Button::create(ui::ButtonType::Custom, frame);
        auto bitmap = base::Bitmap::decodeForDrawingLater(png);
        button->setBackgroundImage(ui::Image::fromBitmap(std::make_shared<const base::Bitmap>(std::move(*bitmap))));
        parent.addSubview(button);
        return button;
    };
    auto shown = showing(*window, {10, 10, 40, 40});
    auto page = ui::View::create({0, 100, 375, 200});
    window->addSubview(page);
    auto covered = showing(*page, {10, 10, 40, 40});
    auto cover = ui::View::create({0, 100, 375, 200});
    cover->setBackgroundColor(ui::Color::white());
    window->addSubview(cover);

    bool repliesPending = true;
    host.setPendingWorkProbe([&] { return repliesPending; });
    EXPECT_FALSE(host.isSettledNow());
    base::dispatch::waitForBackgroundIdle();
    EXPECT_FALSE(shown->currentBackgroundImage()->isDecoded());
    repliesPending = false;
    EXPECT_TRUE(host.runUntilSettled(30));
    EXPECT_TRUE(shown->currentBackgroundImage()->isDecoded());
    EXPECT_FALSE(covered->currentBackgroundImage()->isDecoded());
    window->setHidden(true);
}

// Settling waits for a picture still arriving for a view on show, and not for one arriving for a covered view (the
// Home feed under the first-launch guide): that one would not change the screen.
TEST_F(RenderHostTest, SettlingWaitsForPicturesArrivingOnShowOnly) {
    std::string home = (std::filesystem::temp_directory_path() / "kelvora-host-pictures-XXXXXX").string();
    ASSERT_NE(::mkdtemp(home.data()), nullptr);
    base::sandbox::setHome(home);
    nettest::Gate covering;
    const std::string png = *base::Bitmap::filled(8, 8, 0x00FF00FFu).encodePng();
    httplib::Server server;
    server.Get("/shown.png", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(png, "image/png");
    });
    server.Get("/covered.png", [&](const httplib::Request&, httplib::Response& response) {
        covering.wait();
        response.set_content(png, "image/png");
    });
    server.set_keep_alive_max_count(1);
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();
    const std::string base = "http://127.0.0.1:" + std::to_string(port);

    {
        render::Host host(render::HostOptions{});
        auto window = ui::Window::create({0, 0, 375, 667});
        window->makeKeyAndVisible();
        auto shown = ui::ImageView::create({10, 10, 40, 40});
        window->addSubview(shown);
        auto page = ui::View::create({0, 100, 375, 200});
        auto covered = ui::ImageView::create({10, 10, 40, 40});
        page->addSubview(covered);
        window->addSubview(page);
        auto cover = ui::View::create({0, 100, 375, 200});
        cover->setBackgroundColor(ui::Color::white());
        window->addSubview(cover);
        covered->setImageWithURL(base + "/covered.png");
        shown->setImageWithURL(base + "/shown.png");
        EXPECT_FALSE(host.isSettledNow()) << "the picture on show is on its way";
        EXPECT_TRUE(host.runUntilSettled(30));
        EXPECT_FALSE(shown->isLoadingImage());
        EXPECT_TRUE(shown->image() && shown->image()->isDecoded());
        EXPECT_TRUE(covered->isLoadingImage()) << "settled without the covered picture";
        covering.open();
        EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return !covered->isLoadingImage(); }, 30));
        window->setHidden(true);
    }
    server.stop();
    serving.join();
    base::RunLoop::main().runUntil([] { return net::ImageLoader::shared().pendingLoadCount() == 0; }, 10);
    base::dispatch::waitForBackgroundIdle();
    base::RunLoop::main().runUntilIdle();
    base::sandbox::setHome({});
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}

// An app whose launch shows a red screen, and keeps requests in flight until a delayed reply arrives.
class RedScreenDelegate : public ui::ApplicationDelegate {
public:
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        auto root = std::make_shared<ui::ViewController>();
        root->view()->setBackgroundColor(ui::Color::red());
        window_ = ui::Window::create();
        window_->setRootViewController(root);
        window_->makeKeyAndVisible();
        base::RunLoop::main().post([this] {
            // The "reply" turns the screen blue; a screenshot taken before it would be red.
            window_->rootViewController()->view()->setBackgroundColor(ui::Color::blue());
            replied = true;
        });
        return true;
    }
    std::shared_ptr<ui::Window> window() const override { return window_; }
    bool replied = false;

private:
    std::shared_ptr<ui::Window> window_;
};

TEST_F(RenderHostTest, HeadlessScreenshotWaitsForStartUpAndWritesThePicture) {
    const auto dir = std::filesystem::temp_directory_path() / ("kelvora-host-" + std::to_string(::getpid()));
    render::HostOptions options;
    options.headless = true;
    options.screenshotPath = dir / "kelvora.png";
    options.screenSize = ui::Size{320, 480};
    options.settleTimeoutSeconds = 10;
    render::Host host(options);
    std::shared_ptr<RedScreenDelegate> delegate;
    host.setPendingWorkProbe([&] { return !delegate || !delegate->replied; });
    const int code = host.run([&] {
        delegate = std::make_shared<RedScreenDelegate>();
        return delegate;
    });
    EXPECT_EQ(code, 0);

    std::ifstream in(*options.screenshotPath, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const auto picture = base::Bitmap::decode(bytes.str());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 640);
    EXPECT_EQ(picture->height(), 960);
    EXPECT_TRUE(Rgba::of(picture->pixelAt(320, 480)).near({0, 0, 255, 255})) << Rgba::of(picture->pixelAt(320, 480));
    std::filesystem::remove_all(dir);
}

TEST_F(RenderHostTest, ATurnHandlerRunsOnTheLaunchedAppAndEndsTheHeadlessRunWithItsCode) {
    render::HostOptions options;
    options.headless = true;
    render::Host host(options);
    int turns = 0;
    bool launchedFirst = true;
    host.setTurnHandler([&]() -> std::optional<int> {
        launchedFirst = launchedFirst && ui::Application::shared().delegate() != nullptr;
        return ++turns == 3 ? std::optional<int>(7) : std::nullopt;
    });
    EXPECT_EQ(host.run([] { return std::make_shared<RedScreenDelegate>(); }), 7);
    EXPECT_EQ(turns, 3);
    EXPECT_TRUE(launchedFirst);
}

// A turn handler that says when it needs its next look (a script asleep until its time runs out) is not called
// before it, unless the app changes: the headless host sleeps meanwhile instead of waking dozens of times a second.
TEST_F(RenderHostTest, AHeadlessRunSleepsUntilItsTurnHandlersNextLook) {
    render::HostOptions options;
    options.headless = true;
    render::Host host(options);
    int looks = 0;
    std::optional<std::chrono::steady_clock::time_point> until;
    const auto left = [&] { return std::chrono::duration<double>(*until - std::chrono::steady_clock::now()).count(); };
    host.setTurnHandler(
        [&]() -> std::optional<int> {
            ++looks;
            if (!until) until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
            return left() <= 0 ? std::optional<int>(0) : std::nullopt;
        },
        [&]() -> std::optional<double> { return until ? left() : 0.0; });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(host.run([] { return std::make_shared<RedScreenDelegate>(); }), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(400));
    EXPECT_LE(looks, 5) << "one look to begin with, one when its time has come, and what the launch itself woke";
}

TEST_F(RenderHostTest, WithAScreenshotTheHeadlessHostWritesItBeforeHandingOverToTheTurnHandler) {
    const auto dir = std::filesystem::temp_directory_path() / ("kelvora-host-turns-" + std::to_string(::getpid()));
    render::HostOptions options;
    options.headless = true;
    options.screenshotPath = dir / "first.png";
    render::Host host(options);
    bool pictureFirst = false;
    host.setTurnHandler([&]() -> std::optional<int> {
        pictureFirst = std::filesystem::exists(*options.screenshotPath);
        return 0;
    });
    EXPECT_EQ(host.run([] { return std::make_shared<RedScreenDelegate>(); }), 0);
    EXPECT_TRUE(pictureFirst);
    std::filesystem::remove_all(dir);
}

TEST_F(RenderHostTest, TheAppTerminatingEndsAHeadlessRunWhoseTurnHandlerNeverFinishes) {
    render::HostOptions options;
    options.headless = true;
    render::Host host(options);
    int turns = 0;
    host.setTurnHandler([&]() -> std::optional<int> {
        // As the program's stop-signal watcher does on Ctrl-C.
        if (++turns == 2) base::RunLoop::main().post([] { ui::Application::shared().terminate(); });
        return std::nullopt;
    });
    EXPECT_EQ(host.run([] { return std::make_shared<RedScreenDelegate>(); }), 0);
    EXPECT_GE(turns, 2);
}

// Work that posts more work without end, as a web page answering every answer with a new request once did: started
// when the app launches, it keeps the main run loop busy for as long as the run lasts. One task of it can do more
// besides, on the main thread.
struct EndlessWork {
    std::atomic<std::size_t> tasks = 0;
    std::size_t hookAt = 0;
    std::function<void()> hook;
    std::function<void()> again = [this] {
        ++tasks;
        base::RunLoop::main().post(again);
        if (hook && tasks == hookAt) hook();
    };
    void start() { base::RunLoop::main().post(again); }
};

// Fails the test when a run is still going a generous while after it began, and then wakes its loop, so that a run
// that is not ended as asked shows as a failure rather than as a test that never ends.
class RunEndWatch {
public:
    RunEndWatch()
        : thread_([this] {
              std::unique_lock lock(mutex_);
              if (!changed_.wait_for(lock, std::chrono::seconds(30), [this] { return ended_; })) {
                  ADD_FAILURE() << "the run went on after it was asked to end";
                  base::RunLoop::main().interrupt();
              }
          }) {}
    ~RunEndWatch() {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    RunEndWatch(const RunEndWatch&) = delete;
    RunEndWatch& operator=(const RunEndWatch&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ended_ = false;
    std::thread thread_;
};

// Whatever the app keeps queuing, the headless host still hands turns to its handler, and the work goes on from one
// to the next.
TEST_F(RenderHostTest, AHeadlessRunKeepsItsTurnsWhileWorkKeepsPostingWork) {
    render::HostOptions options;
    options.headless = true;
    EndlessWork work;
    render::Host host(options);
    // How many of the work's tasks had run by each turn of the handler.
    std::vector<std::size_t> seen;
    host.setTurnHandler([&]() -> std::optional<int> {
        if (seen.empty()) work.start();
        seen.push_back(work.tasks);
        return seen.size() == 5 ? std::optional<int>(4) : std::nullopt;
    });
    EXPECT_EQ(host.run([] { return std::make_shared<RedScreenDelegate>(); }), 4);
    ASSERT_EQ(seen.size(), 5u);
    for (std::size_t turn = 1; turn < seen.size(); ++turn) {
        EXPECT_GT(seen[turn], seen[turn - 1]) << "the work went on before turn " << turn;
    }
}

// A stop (what the program's stop-signal watcher asks, from its own thread) or a quit asked from another thread ends
// a headless run after the turn under way, with or without a turn handler: amid work that keeps posting work, the
// run ends on the turn in which it was asked; waiting for work, it wakes for it.
TEST_F(RenderHostTest, AHeadlessRunEndsAfterTheTurnUnderWayWhenAskedFromAnotherThread) {
    enum class Ask { Stop, Quit };
    struct Case {
        const char* name;
        bool withHandler;
        bool busy;
        Ask ask;
    };
    const Case cases[] = {
        {"a stop amid endless work, with a turn handler", true, true, Ask::Stop},
        {"a stop amid endless work, the plain run", false, true, Ask::Stop},
        {"a quit amid endless work, the plain run", false, true, Ask::Quit},
        {"a stop while the plain run waits for work", false, false, Ask::Stop},
        {"a quit while the plain run waits for work", false, false, Ask::Quit},
    };
    // The task of the endless work during which the end is asked.
    constexpr std::size_t kAskedAt = 2000;
    render::HostOptions options;
    options.headless = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        render::Host::resetStopRequestForTesting();
        base::RunLoop::main().resetForTesting();
        render::Host host(options);
        if (c.withHandler) host.setTurnHandler([]() -> std::optional<int> { return std::nullopt; });
        const auto ask = [&host, &c] {
            if (c.ask == Ask::Stop) render::Host::requestStop();
            else host.quit();
        };
        EndlessWork work;
        work.hookAt = kAskedAt;
        // Asked while the main thread is inside the task.
        work.hook = [&ask] { std::thread(ask).join(); };
        std::thread asker;
        int code = -1;
        {
            RunEndWatch watch;
            code = host.run([&] {
                if (c.busy) work.start();
                // The run has nothing left to do once this task has started the thread, which asks while it waits.
                else base::RunLoop::main().post([&] { asker = std::thread(ask); });
                return std::make_shared<RedScreenDelegate>();
            });
        }
        if (asker.joinable()) asker.join();
        EXPECT_EQ(code, 0);
        if (c.busy) {
            EXPECT_EQ(work.tasks, kAskedAt) << "the turn under way was the last";
        }
        EXPECT_EQ(render::Host::stopRequested(), c.ask == Ask::Stop);
    }
    render::Host::resetStopRequestForTesting();
}

TEST_F(RenderHostTest, BadArgumentsStopBeforeLaunching) {
    const char* args[] = {"kelvora", "--screen", "wide"};
    bool launched = false;
    const int code = render::Host::main(3, const_cast<char**>(args), [&] {
        launched = true;
        return std::make_shared<ui::ApplicationDelegate>();
    });
    EXPECT_EQ(code, 2);
    EXPECT_FALSE(launched);
}

TEST_F(RenderHostTest, UnwritableScreenshotPathFailsTheRun) {
    render::HostOptions options;
    options.headless = true;
    options.screenshotPath = "/proc/kelvora-cannot-write-here/kelvora.png";
    render::Host host(options);
    EXPECT_EQ(host.run([] { return std::make_shared<RedScreenDelegate>(); }), 1);
}

// An app with a button and a text field, driven through real SDL events on SDL's off-screen video driver
// (no display needed): a click on the button focuses the field, typed text (as an input method delivers it)
// lands in the field, and a second click ends the run.
class ClickAndTypeDelegate : public ui::ApplicationDelegate {
public:
    explicit ClickAndTypeDelegate(render::Host& host) : host_(host) {}
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        auto root = std::make_shared<ui::ViewController>();
        root->view()->setBackgroundColor(ui::Color::white());
        button = ui::Button::create(ui::ButtonType::Custom, {20, 100, 100, 44});
        field = ui::TextField::create({20, 200, 200, 30});
        button->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control&) {
            if (++clicks == 1) {
                field->becomeFirstResponder();
                pushText("镜片");
                pushClick(70, 122);
            } else {
                host_.quit();
            }
        });
        root->view()->addSubview(button);
        root->view()->addSubview(field);
        window_ = ui::Window::create();
        window_->setRootViewController(root);
        window_->makeKeyAndVisible();
        // The first loop turn happens once the window is open.
        base::RunLoop::main().post([] { pushClick(70, 122); });
        return true;
    }
    std::shared_ptr<ui::Window> window() const override { return window_; }

    static void pushClick(int x, int y) {
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event event{};
            event.type = type;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = x;
            event.button.y = y;
            render::SdlVideo::load()->PushEvent(&event);
        }
    }
    static void pushText(const char* text) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::snprintf(event.text.text, sizeof(event.text.text), "%s", text);
        render::SdlVideo::load()->PushEvent(&event);
    }

    std::shared_ptr<ui::Button> button;
    std::shared_ptr<ui::TextField> field;
    int clicks = 0;

private:
    render::Host& host_;
    std::shared_ptr<ui::Window> window_;
};

// SDL's video back ends keep a few allocations of their own past SDL_Quit; they are not this code's to free, so
// the leak checker looks away while the window is open. Every drawing path is leak-checked by the other tests.
class SdlLeaksIgnored {
public:
#if defined(KELVORA_ADDRESS_SANITIZER)
    SdlLeaksIgnored() { __lsan_disable(); }
    ~SdlLeaksIgnored() { __lsan_enable(); }
#endif
};

TEST_F(RenderHostTest, WindowMapsClicksAndTypedTextToTheApp) {
    [[maybe_unused]] SdlLeaksIgnored sdlLeaksIgnored;
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!render::Host::displayAvailable()) {
        ::unsetenv("SDL_VIDEODRIVER");
        GTEST_SKIP() << "SDL's off-screen video driver is not available";
    }
    // With a screenshot asked for, the loop asks the probe every turn; the probe never lets it settle and ends a
    // run that never sees its clicks instead of letting it hang.
    render::HostOptions options;
    options.screenshotPath = std::filesystem::temp_directory_path() / "kelvora-never-written.png";
    render::Host host(options);
    int turns = 0;
    host.setPendingWorkProbe([&] {
        if (++turns > 600) host.quit();
        return true;
    });
    std::shared_ptr<ClickAndTypeDelegate> delegate;
    const int code = host.run([&] {
        delegate = std::make_shared<ClickAndTypeDelegate>(host);
        return delegate;
    });
    ::unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(delegate);
    EXPECT_EQ(delegate->clicks, 2);
    EXPECT_EQ(delegate->field->text(), "镜片");
}

// The lists of a screen in the window (a table whose rows hold a grid and a button, and a plain grid), worked with
// SDL mouse events as a person's mouse sends them, one event a turn, on SDL's dummy video driver (no display).
class ListScreenDelegate : public ui::ApplicationDelegate {
public:
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        list = std::make_shared<uitest::TouchableList>();
        auto root = std::make_shared<ui::ViewController>();
        root->view()->addSubview(list->makeTable({0, 0, 375, 400}));
        root->view()->addSubview(list->makeGrid({0, 400, 375, 267}));
        window_ = ui::Window::create();
        window_->setRootViewController(root);
        window_->makeKeyAndVisible();
        return true;
    }
    std::shared_ptr<ui::Window> window() const override { return window_; }

    std::shared_ptr<uitest::TouchableList> list;

private:
    std::shared_ptr<ui::Window> window_;
};

SDL_Event mouseButton(Uint32 type, int x, int y) {
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = x;
    event.button.y = y;
    return event;
}

SDL_Event mouseMotion(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.state = SDL_BUTTON_LMASK;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

TEST_F(RenderHostTest, MouseClicksSelectRowsAndItemsOnceAndADragOnlyScrolls) {
    [[maybe_unused]] SdlLeaksIgnored sdlLeaksIgnored;
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!render::Host::displayAvailable()) {
        ::unsetenv("SDL_VIDEODRIVER");
        GTEST_SKIP() << "SDL's dummy video driver is not available";
    }
    std::deque<SDL_Event> events;
    auto click = [&](int x, int y) {
        events.push_back(mouseButton(SDL_MOUSEBUTTONDOWN, x, y));
        events.push_back(mouseButton(SDL_MOUSEBUTTONUP, x, y));
    };
    click(100, 50);   // a plain row
    click(130, 150);  // the second item of the grid in row 1
    click(270, 250);  // the button in row 2
    click(40, 440);   // the first item of the plain grid
    // A drag up over the rows below.
    events.push_back(mouseButton(SDL_MOUSEBUTTONDOWN, 100, 380));
    for (int y = 340; y >= 180; y -= 40) events.push_back(mouseMotion(100, y));
    events.push_back(mouseButton(SDL_MOUSEBUTTONUP, 100, 180));

    render::Host host(render::HostOptions{});
    int quietTurns = 0;
    host.setTurnHandler([&]() -> std::optional<int> {
        if (!events.empty()) {
            render::SdlVideo::load()->PushEvent(&events.front());
            events.pop_front();
            return std::nullopt;
        }
        return ++quietTurns > 2 ? std::optional<int>(0) : std::nullopt;
    });
    std::shared_ptr<ListScreenDelegate> delegate;
    const int code = host.run([&] {
        delegate = std::make_shared<ListScreenDelegate>();
        return delegate;
    });
    ::unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(delegate);
    EXPECT_EQ(delegate->list->selections,
              (std::vector<std::string>{"row 0", "item 1 in row 1", "Buy", "grid item 0"}));
    EXPECT_GT(delegate->list->table->contentOffset().y, 100) << "the drag scrolled the table";
}

TEST_F(RenderHostTest, AWindowedRunEndsWithItsTurnHandlersCode) {
    [[maybe_unused]] SdlLeaksIgnored sdlLeaksIgnored;
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!render::Host::displayAvailable()) {
        ::unsetenv("SDL_VIDEODRIVER");
        GTEST_SKIP() << "SDL's off-screen video driver is not available";
    }
    render::Host host(render::HostOptions{});
    int turns = 0;
    host.setTurnHandler([&]() -> std::optional<int> { return ++turns == 5 ? std::optional<int>(3) : std::nullopt; });
    const int code = host.run([] { return std::make_shared<RedScreenDelegate>(); });
    ::unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(code, 3);
    EXPECT_EQ(turns, 5);
}

// The window's loop too looks at its events, its turn handler and a stop request between turns of endless work.
TEST_F(RenderHostTest, AWindowedRunKeepsItsTurnsAndStopsOnRequestWhileWorkKeepsPostingWork) {
    [[maybe_unused]] SdlLeaksIgnored sdlLeaksIgnored;
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!render::Host::displayAvailable()) {
        ::unsetenv("SDL_VIDEODRIVER");
        GTEST_SKIP() << "SDL's off-screen video driver is not available";
    }
    render::Host::resetStopRequestForTesting();
    EndlessWork work;
    // How many of the work's tasks had run by each turn of the handlers.
    std::vector<std::size_t> seen;
    {
        render::Host host(render::HostOptions{});
        host.setTurnHandler([&]() -> std::optional<int> {
            if (seen.empty()) work.start();
            seen.push_back(work.tasks);
            return seen.size() == 5 ? std::optional<int>(3) : std::nullopt;
        });
        EXPECT_EQ(host.run([] { return std::make_shared<RedScreenDelegate>(); }), 3);
        EXPECT_EQ(seen.size(), 5u);
    }
    {
        render::Host host(render::HostOptions{});
        host.setTurnHandler([&]() -> std::optional<int> {
            seen.push_back(work.tasks);
            if (seen.size() == 8) render::Host::requestStop();
            return std::nullopt;
        });
        EXPECT_EQ(host.run([] { return std::make_shared<RedScreenDelegate>(); }), 0);
        EXPECT_EQ(seen.size(), 8u) << "the run ended on the turn that asked";
    }
    ::unsetenv("SDL_VIDEODRIVER");
    render::Host::resetStopRequestForTesting();
    for (std::size_t turn = 1; turn < seen.size(); ++turn) {
        EXPECT_GT(seen[turn], seen[turn - 1]) << "the work went on before turn " << turn;
    }
}

// A PATH of the test's own, holding a stand-in for xdg-open that writes what it was given and the signals it has
// blocked into a file instead of starting a browser; the previous PATH comes back on destruction.
class FakeDesktopOpener {
public:
    FakeDesktopOpener() {
        std::string folder = (std::filesystem::temp_directory_path() / "kelvora-xdg-open-XXXXXX").string();
        if (::mkdtemp(folder.data())) folder_ = folder;
        const char* path = std::getenv("PATH");
        if (path) previousPath_ = path;
        ::setenv("PATH", (folder_ / "bin").c_str(), 1);
    }
    ~FakeDesktopOpener() {
        if (previousPath_) ::setenv("PATH", previousPath_->c_str(), 1);
        else ::unsetenv("PATH");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // Puts the stand-in into `bin` (on PATH) or another folder of the test's.
    std::filesystem::path install(const std::string& bin = "bin") {
        const auto script = folder_ / bin / "xdg-open";
        std::filesystem::create_directories(script.parent_path());
        // awk rather than a shell, which would clear the signal mask it was started with before anyone could look.
        const std::string out = written().string();
        std::ofstream(script) << "#!/usr/bin/awk -f\n"
                              << "BEGIN {\n"
                              << "  print ARGV[1] > \"" << out << "\"\n"
                              << "  while ((getline line < \"/proc/self/status\") > 0)\n"
                              << "    if (line ~ /^SigBlk/) print line > \"" << out << "\"\n"
                              << "  exit\n"
                              << "}\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        return script;
    }
    std::filesystem::path written() const { return folder_ / "opened.txt"; }
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    std::optional<std::string> previousPath_;
};

TEST(DesktopBrowserTest, XdgOpenGetsTheWholeAddressAndStartsWithNoSignalBlocked) {
    FakeDesktopOpener fake;
    EXPECT_FALSE(render::DesktopBrowser::opener()) << "no xdg-open on PATH";
    EXPECT_FALSE(render::DesktopBrowser::launch("https://www.kelvora.example/"));
    EXPECT_FALSE(render::DesktopBrowser::open("https://www.kelvora.example/"));

    // One in a relative PATH entry (the current folder) is never run.
    const auto relative = fake.install("here");
    const auto previousFolder = std::filesystem::current_path();
    std::filesystem::current_path(relative.parent_path());
    ::setenv("PATH", (":.:" + (fake.folder() / "bin").string()).c_str(), 1);
    EXPECT_FALSE(render::DesktopBrowser::opener());
    std::filesystem::current_path(previousFolder);

    const auto script = fake.install();
    ASSERT_EQ(render::DesktopBrowser::opener(), script);
    // The program blocks its stop signals in every thread; the browser it starts must still hear them.
    sigset_t stopSignals, previous;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);
    const std::string url = "https://www.kelvora.example/a b?x=1&y='2'#top";
    const auto child = render::DesktopBrowser::launch(url);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ASSERT_TRUE(child);
    int status = -1;
    ASSERT_EQ(::waitpid(*child, &status, 0), *child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(fake.written());
    std::string opened, blocked;
    std::getline(in, opened);
    std::getline(in, blocked);
    EXPECT_EQ(opened, url) << "one argument, as given, through no shell";
    EXPECT_EQ(blocked, "SigBlk:\t0000000000000000");
}

TEST_F(RenderHostTest, OnlyAProgramWithAWindowOpensTheComputersBrowser) {
    FakeDesktopOpener fake;
    fake.install();
    EXPECT_FALSE(render::Host::hasWindow());
    EXPECT_FALSE(render::Host::openInBrowser("https://www.kelvora.example/")) << "headless: nobody to see it";
    render::HostOptions headlessOptions;
    headlessOptions.headless = true;
    render::Host headless(headlessOptions);
    std::optional<bool> windowSeen;
    headless.setTurnHandler([&]() -> std::optional<int> {
        windowSeen = render::Host::hasWindow();
        return 0;
    });
    headless.run([] { return std::make_shared<RedScreenDelegate>(); });
    EXPECT_EQ(windowSeen, false);
    EXPECT_FALSE(std::filesystem::exists(fake.written()));

    [[maybe_unused]] SdlLeaksIgnored sdlLeaksIgnored;
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!render::Host::displayAvailable()) {
        ::unsetenv("SDL_VIDEODRIVER");
        GTEST_SKIP() << "SDL's off-screen video driver is not available";
    }
    render::Host windowed(render::HostOptions{});
    windowSeen.reset();
    windowed.setTurnHandler([&]() -> std::optional<int> {
        windowSeen = render::Host::hasWindow();
        return 0;
    });
    windowed.run([] { return std::make_shared<RedScreenDelegate>(); });
    ::unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(windowSeen, true);
    EXPECT_FALSE(render::Host::hasWindow()) << "the window is closed again";
}

} // namespace
} // namespace rendertest
