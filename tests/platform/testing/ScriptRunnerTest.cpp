/*
 * Runs whole scripts against small apps in a simulated device and checks what the screen, the
 * shared partner and audio objects, and the runner's report say afterwards. A script is parsed,
 * handed to a runner together with an environment and a driver, and then polled; between polls the
 * test moves a manual clock, so waits take simulated time and timers in the app fire in step with
 * it. Screens are laid out by exact coordinates, because what overlaps what decides whether a tap
 * lands and a text is readable. Tests that run several scripts share one app, so state carries
 * over.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/media/AudioDevices.h"
#include "platform/media/WavFile.h"
#include "platform/sdk/alipay/Partner.h"
#include "platform/sdk/wechat/Partner.h"
#include "platform/base/Bitmap.h"
#include "platform/media/ImagePicker.h"
#include "platform/testing/OpenUmask.h"
#include "platform/testing/ScriptParser.h"
#include "platform/testing/DriverScriptEnvironment.h"
#include "platform/testing/ScriptRunner.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"

namespace {

using testing::ScriptRunner;
using State = ScriptRunner::State;

using DriverEnvironment = testing::DriverScriptEnvironment;

// A screen with one of everything a script works: texts, buttons (one disabled, one covered), a text field that
// takes at most 11 digits, an alert, a swipe panel, a screen to push, a text that shows up later and a text under
// a clear button.
class HomeScreen : public ui::ViewController, public ui::TextFieldDelegate {
public:
    // Views added later lie on top of earlier ones, and several pairs below overlap on purpose, so
    // moving a frame or reordering the calls changes what a tap hits.
    void viewDidLoad() override {
        setTitle("首页");
        view()->setBackgroundColor(ui::Color::white());
        greeting = addLabel("你好", {20, 70, 200, 20});
        greeting->setAccessibilityIdentifier("greeting");
        counter = addLabel("次数:0", {220, 70, 100, 20});
        // The handlers below are stored in views this screen owns, so they capture a weak pointer;
        // a strong one would form a cycle and keep the screen alive. `shared_from_this` works
        // because the screen is made with `make_shared`.
        auto self = std::static_pointer_cast<HomeScreen>(shared_from_this());
        std::weak_ptr<HomeScreen> weak = self;
        addButton("加一", "plusButton", {20, 100, 80, 30}, [weak] {
            if (auto me = weak.lock()) me->counter->setText("次数:" + std::to_string(++me->taps));
        });
        addButton("不可用", "", {110, 100, 80, 30}, [] {})->setEnabled(false);
        addButton("被遮挡", "", {200, 100, 80, 30}, [] {});
        // Spans x 190 to 290 and y 95 to 135, which contains the button at 200 to 280 by 100 to
        // 130. A tap on that button would therefore land on this plain view, and the failure table
        // expects exactly that message.
        auto cover = ui::View::create({190, 95, 100, 40});
        view()->addSubview(cover);

        phone = ui::TextField::create({20, 140, 200, 30});
        phone->setPlaceholder("手机号");
        phone->setAccessibilityIdentifier("phoneField");
        phone->setDelegate(self);
        view()->addSubview(phone);

        addButton("提示", "", {20, 180, 80, 30}, [weak] {
            auto alert = ui::AlertView::create("提示", "确定吗？", {}, std::string("取消"), {"确定"});
            alert->setClickHandler([weak](ui::AlertView& shown, int index) {
                if (auto me = weak.lock(); me && index != shown.cancelButtonIndex()) me->greeting->setText("已确定");
            });
            alert->show();
        });
        addButton("打开", "", {110, 180, 80, 30}, [weak] {
            auto me = weak.lock();
            if (!me) return;
            auto detail = std::make_shared<ui::ViewController>();
            detail->setTitle("详情");
            me->navigationController()->pushViewController(detail, true);
        });
        addButton("稍后", "", {200, 180, 80, 30}, [weak] {
            // The timer belongs to the app, not to a script: it still fires if the script that
            // tapped the button has ended, which the test of measured waits relies on.
            base::RunLoop::main().postDelayed(2, [weak] {
                if (auto me = weak.lock()) me->addLabel("稍后出现", {20, 300, 200, 20});
            });
        });

        // A hold-to-talk button: what it hears while it is held.
        talk = addButton("按住 说话", "recordButton", {200, 140, 100, 30}, [] {});
        talk->addAction(ui::ControlEvent::TouchDown, [weak](ui::Control&) {
            if (auto me = weak.lock()) me->heldAt = base::Clock::current().now();
        });
        talk->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
            auto me = weak.lock();
            if (!me) return;
            // Read at the moment of release: the runner has to keep the file as the microphone
            // until after this handler has run.
            me->heldFor = base::Clock::current().now() - me->heldAt;
            me->microphone = media::AudioDevices::microphoneFile();
        });

        auto panel = ui::View::create({20, 220, 300, 60});
        panel->setAccessibilityIdentifier("swipePanel");
        auto swipe = std::make_shared<ui::SwipeGestureRecognizer>([weak](ui::GestureRecognizer&) {
            if (auto me = weak.lock()) me->greeting->setText("向左");
        });
        swipe->setDirection(ui::SwipeDirection::Left);
        panel->addGestureRecognizer(swipe);
        view()->addSubview(panel);

        // A save whose toast shows half a second while the screen stays busy for two (pictures decoding).
        addButton("保存", "", {240, 330, 70, 30}, [weak] {
            // Busy until 2 s after the tap, while the toast runs from about 0.1 s to 0.6 s. By the
            // time the app has settled the toast is gone, so a script can only learn of it from
            // what was noticed meanwhile.
            if (auto me = weak.lock()) me->busyUntil = base::Clock::current().now() + 2;
            base::RunLoop::main().postDelayed(0.1, [weak] {
                if (auto me = weak.lock()) ui::Toast::show(me->view(), "已保存", 0.5);
            });
        });

        // A panel whose text lies under a button drawn as nothing, which makes all of it one click target.
        addLabel("头像区", {20, 330, 200, 20});
        // Contains the label's frame (x 20 to 220, y 330 to 350) with room to spare. With no title
        // or colour it hides nothing, so a tap by the label's text counts as reaching its target,
        // unlike the button under the plain view above.
        auto mask = ui::Button::create(ui::ButtonType::Custom, {10, 325, 220, 30});
        mask->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
            if (auto me = weak.lock()) me->greeting->setText("点了头像区");
        });
        view()->addSubview(mask);

        // Layouts a person cannot read whole, put on a strip of their own: an amount under a button, a tag too
        // narrow for its text, and an amount covered a moment later.
        extras = ui::View::create({0, 400, 375, 150});
        view()->addSubview(extras);
        addButton("盖住", "", {20, 365, 80, 30}, [weak] {
            if (auto me = weak.lock()) me->coverAnAmount("实付款：￥299.00");
        });
        addButton("截短", "", {110, 365, 80, 30}, [weak] {
            auto me = weak.lock();
            if (!me) return;
            auto tag = ui::Label::create({20, 40, 30, 20});
            tag->setText("限时特价");
            me->extras->addSubview(tag);
        });
        addButton("稍后盖住", "", {200, 365, 100, 30}, [weak] {
            base::RunLoop::main().postDelayed(2, [weak] {
                if (auto me = weak.lock()) me->coverAnAmount("稍后的金额");
            });
        });
    }

    // The button spans x 60 to 140 of a label spanning 20 to 220 and is added after it, so it
    // hides part of the amount.
    void coverAnAmount(const std::string& amount) {
        auto label = ui::Label::create({20, 10, 200, 20});
        label->setText(amount);
        extras->addSubview(label);
        auto service = ui::Button::create(ui::ButtonType::Custom, {60, 5, 80, 30});
        service->setTitle(std::string("联系客服"));
        service->setTitleColor(ui::Color::red());
        // The opaque background is what makes this a cover; the clear button over `头像区` is not
        // treated as one.
        service->setBackgroundColor(ui::Color::white());
        service->setAccessibilityIdentifier("service");
        service->addAction(ui::ControlEvent::TouchUpInside, [](ui::Control&) {});
        extras->addSubview(service);
    }

    // Accepts digits up to a length of 11, which also pins down how text is entered: `type
    // 1381234567890` is expected to leave `13812345678`, which happens when characters arrive one
    // at a time and the twelfth and thirteenth are refused. A single insertion of all 13 would be
    // refused whole and leave the field empty. Deleting passes, since empty text holds no
    // non-digit.
    bool shouldChangeCharacters(ui::TextField& field, base::Utf16Range range, const std::string& text) override {
        if (text.find_first_not_of("0123456789") != std::string::npos) return false;
        return field.text().size() - range.length + text.size() <= 11;
    }
    // The count lets a test see that `return` reached the delegate exactly once.
    bool textFieldShouldReturn(ui::TextField&) override {
        ++returns;
        return false;
    }

    std::shared_ptr<ui::Label> addLabel(const std::string& text, const ui::Rect& frame) {
        auto label = ui::Label::create(frame);
        label->setText(text);
        view()->addSubview(label);
        return label;
    }
    std::shared_ptr<ui::Button> addButton(const std::string& title, const std::string& identifier,
                                          const ui::Rect& frame, std::function<void()> action) {
        auto button = ui::Button::create(ui::ButtonType::System, frame);
        button->setTitle(title);
        if (!identifier.empty()) button->setAccessibilityIdentifier(identifier);
        button->addAction(ui::ControlEvent::TouchUpInside, [action](ui::Control&) { action(); });
        view()->addSubview(button);
        return button;
    }

    std::shared_ptr<ui::Label> greeting;
    std::shared_ptr<ui::Label> counter;
    std::shared_ptr<ui::TextField> phone;
    std::shared_ptr<ui::Button> talk;
    std::shared_ptr<ui::View> extras;
    double heldAt = 0;
    // Empty until the first release; a later hold overwrites it, so after two recordings it tells
    // of the second.
    std::optional<double> heldFor;
    std::optional<std::filesystem::path> microphone; // what the microphone heard while the button was held
    int taps = 0;
    int returns = 0;
    double busyUntil = 0;
};

// Supplies a list longer than its screen, so rows such as `第55行` have to be scrolled to, and the
// absent `第99行` makes the search run from end to end.
class ListScreen : public ui::ViewController, public ui::TableViewDataSource {
public:
    void viewDidLoad() override {
        setTitle("清单");
        table = ui::TableView::create(view()->bounds());
        table->registerCell("Row", [](const std::string& id) {
            return ui::TableViewCell::create(ui::TableViewCellStyle::Default, id);
        });
        table->setDataSource(std::dynamic_pointer_cast<ListScreen>(shared_from_this()));
        view()->addSubview(table);
    }
    // The bounds may change after loading, once bars take their room, so the table follows them
    // whenever layout runs.
    void viewDidLayoutSubviews() override { table->setFrame(view()->bounds()); }
    int numberOfRows(ui::TableView&, int) override { return 60; }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& t, const ui::IndexPath& p) override {
        auto cell = t.dequeueReusableCell("Row");
        // Set on every call, because a reused cell still carries the text of the row it showed
        // before. Rows are numbered from 1 on screen: row 54 shows `第55行`.
        cell->textLabel()->setText("第" + std::to_string(p.row + 1) + "行");
        return cell;
    }
    std::shared_ptr<ui::TableView> table;
};

// Puts the two screens in tabs 0 and 1, each inside its own navigation stack, which the pushed
// detail screen needs. `home` is public so tests can read counters and fields that the screen does
// not show.
class TourApp : public ui::ApplicationDelegate {
public:
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        home = std::make_shared<HomeScreen>();
        auto tabs = ui::TabBarController::create();
        auto homeStack = ui::NavigationController::create(home);
        homeStack->tabBarItem()->setTitle("首页");
        auto listStack = ui::NavigationController::create(std::make_shared<ListScreen>());
        listStack->tabBarItem()->setTitle("清单");
        tabs->setViewControllers({homeStack, listStack});
        window_ = ui::Window::create();
        window_->setRootViewController(tabs);
        window_->makeKeyAndVisible();
        return true;
    }
    std::shared_ptr<ui::Window> window() const override { return window_; }

    std::shared_ptr<HomeScreen> home;

private:
    std::shared_ptr<ui::Window> window_;
};

class ScriptRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The partner objects are process-wide, so an answer set by one test's script would
        // otherwise be met by the next; they are reset on both sides of a test.
        sdk::alipay::Partner::shared().resetForTesting();
        sdk::wechat::Partner::shared().resetForTesting();
        app = std::dynamic_pointer_cast<TourApp>(driver.launch([] { return std::make_shared<TourApp>(); }));
    }
    void TearDown() override {
        sdk::alipay::Partner::shared().resetForTesting();
        sdk::wechat::Partner::shared().resetForTesting();
        media::AudioDevices::resetForTesting();
    }

    // Returns null when the text does not parse, after recording the failure, so callers assert on
    // the pointer before they use it. The name `tour.kvs` is the one failure reports begin with.
    std::unique_ptr<ScriptRunner> runnerFor(const std::string& text) {
        auto parsed = testing::ScriptParser::parse(text, "tour.kvs");
        EXPECT_TRUE(parsed.script) << parsed.error;
        if (!parsed.script) return nullptr;
        return std::make_unique<ScriptRunner>(std::move(*parsed.script), environment, driver, out);
    }

    // Polls as the host does, a loop turn at a time, with the manual clock moving 50 ms per turn.
    State run(ScriptRunner& runner) {
        // Bounds the run at 20000 × 0.05 s = 1000 simulated seconds. A script that does not end
        // comes back as Running, which fails the caller's comparison instead of hanging.
        for (int turn = 0; turn < 20000; ++turn) {
            const State state = runner.poll();
            if (state != State::Running) return state;
            driver.advance(0.05);
        }
        return State::Running;
    }

    testing::UiDriver driver;
    DriverEnvironment environment{driver};
    std::ostringstream out;
    std::shared_ptr<TourApp> app;
};

TEST_F(ScriptRunnerTest, WorksTheScreenLikeAFinger) {
    // The script builds on its own results. `手机号` finds the field by its placeholder while it is
    // empty, and is expected again after `clear`. The greeting is rewritten by the alert, the
    // swipe and the clear button in turn, so the `expect` after each of them proves that its
    // handler ran. The last line would fail if it ran, so passing shows that `quit` ends the
    // script.
    auto runner = runnerFor(R"(
expect 你好
tap 加一
tap plusButton          # by its identifier
expect 次数:2
tap 手机号              # an empty field shows its placeholder
type 1381234567890
expect 13812345678
clear
expect 手机号
type 139
return
tap 提示
alert 确定
expect 已确定
swipe left swipePanel
expect 向左
tap 头像区
expect 点了头像区
tab 1
scroll-to 第55行
tab 0
tap 打开
wait 详情
back
wait-gone 详情
tap 稍后
wait 稍后出现 5
sleep 1
screenshot shots/home.png
dump
partner alipay cancelled
partner wechat not-installed
quit
expect 这一步不会执行
)");
    ASSERT_TRUE(runner);
    ASSERT_EQ(run(*runner), State::Passed) << runner->failureReport();
    EXPECT_EQ(app->home->taps, 2);
    EXPECT_EQ(app->home->phone->text(), "139");
    EXPECT_EQ(app->home->returns, 1);
    EXPECT_TRUE(driver.find("稍后出现"));
    EXPECT_EQ(environment.screenshots, std::vector<std::filesystem::path>{"shots/home.png"});
    EXPECT_NE(out.str().find("Label \"点了头像区\" #greeting"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("TextField \"139\" #phoneField"), std::string::npos) << out.str();
    EXPECT_EQ(sdk::alipay::Partner::shared().nextAnswer(), sdk::alipay::Partner::Answer::Cancelled);
    EXPECT_FALSE(sdk::wechat::Partner::shared().isInstalled());
    EXPECT_TRUE(runner->failureReport().empty());
}

TEST_F(ScriptRunnerTest, RecordHoldsTheTalkButtonWithTheFileAsTheMicrophone) {
    const auto wav = driver.home().path() / "hello.wav";
    media::WavFile::write(wav, {media::PcmFormat{8000, 1}, std::vector<std::int16_t>(12000, 1000)}); // 1.5 s
    std::ofstream(driver.home().path() / "noise.wav") << "not a sound";

    auto runner = runnerFor("record " + wav.string() + "\nrecord " + wav.string() + " 0.5\n");
    ASSERT_TRUE(runner);
    // Steps until the button is pressed and then leaves the clock alone, so the checks below see
    // the middle of the hold. Ten turns are the limit.
    for (int turn = 0; turn < 10 && !driver.isHolding(); ++turn) {
        runner->poll();
        if (!driver.isHolding()) driver.advance(0.05);
    }
    EXPECT_TRUE(driver.isHolding()) << "the finger stays down while the file plays";
    EXPECT_EQ(media::AudioDevices::microphoneFile(), wav);
    ASSERT_EQ(run(*runner), State::Passed) << runner->failureReport();
    ASSERT_TRUE(app->home->heldFor);
    // The tolerance is one turn of 0.05 s plus a little for rounding, since the runner can let go
    // only when it is polled.
    EXPECT_NEAR(*app->home->heldFor, 0.5, 0.051) << "the second step held for the seconds it gave";
    EXPECT_EQ(app->home->microphone, wav) << "the button was let go while the file was still the microphone";
    EXPECT_FALSE(media::AudioDevices::microphoneFile()) << "and the microphone is quiet again afterwards";

    struct Case {
        std::string script;
        const char* reason;
    };
    // The first two are refused for the file itself; the last has a good file but opens the list
    // tab, which has no button to hold.
    const Case failures[] = {
        {"record " + (driver.home().path() / "missing.wav").string(), "cannot record"},
        {"record " + (driver.home().path() / "noise.wav").string(), "not a 16-bit PCM WAV file"},
        {"tab 1\nrecord " + wav.string(), "no hold-to-talk button"},
    };
    for (const Case& c : failures) {
        auto failing = runnerFor(c.script);
        ASSERT_TRUE(failing);
        EXPECT_EQ(run(*failing), State::Failed) << c.script;
        EXPECT_NE(failing->failureReason().find(c.reason), std::string::npos) << failing->failureReason();
        // A failed recording must not leave the finger down, or the next script would start with
        // the button pressed.
        EXPECT_FALSE(driver.isHolding());
    }
}

TEST_F(ScriptRunnerTest, WaitsAreMeasuredAndTheScriptEndsAfterItsLastStep) {
    auto runner = runnerFor("tap 稍后\nwait 稍后出现 1.5\n");
    ASSERT_TRUE(runner);
    EXPECT_EQ(run(*runner), State::Failed) << "the text comes after 2 s";
    EXPECT_NE(runner->failureReason().find("did not appear within 1.5 s"), std::string::npos);

    // The tap's timer is still pending from the first script, with at most about 0.5 s left, so
    // waiting 1 s is enough without another tap.
    auto patient = runnerFor("wait 稍后出现 1\nsleep 0.2\n");
    ASSERT_TRUE(patient);
    EXPECT_EQ(run(*patient), State::Passed) << patient->failureReport();
}

// Between its polls the runner says how long whoever runs the app may let it be: a sleep or a wait until its time
// runs out (what a wait looks for comes with the app's own work), the quiet polls that tell a settled app a moment
// apart.
TEST_F(ScriptRunnerTest, TheRunnerSaysWhenItNeedsItsNextLook) {
    // Nobody taps `稍后` here, so the awaited text does not come and the wait stays open for the
    // whole check.
    auto runner = runnerFor("sleep 2\nwait 稍后出现 3\n");
    ASSERT_TRUE(runner);
    ASSERT_EQ(runner->poll(), State::Running);
    EXPECT_DOUBLE_EQ(runner->secondsToNextLook(), ScriptRunner::kQuietPollSeconds) << "the first screen settling";
    // Settling takes some number of quiet polls that the test does not fix, so it follows the
    // runner until another interval is named.
    while (runner->secondsToNextLook() == ScriptRunner::kQuietPollSeconds) {
        driver.advance(ScriptRunner::kQuietPollSeconds);
        ASSERT_EQ(runner->poll(), State::Running);
    }
    EXPECT_NEAR(runner->secondsToNextLook(), 2.0, 1e-9) << "asleep for the whole sleep";
    // 1.5 s of the 2 s are gone, so 0.5 s must be left: the answer is counted from now and not
    // from the step's start.
    driver.advance(1.5);
    ASSERT_EQ(runner->poll(), State::Running);
    EXPECT_NEAR(runner->secondsToNextLook(), 0.5, 1e-9);
    driver.advance(0.5);
    ASSERT_EQ(runner->poll(), State::Running);
    EXPECT_DOUBLE_EQ(runner->secondsToNextLook(), ScriptRunner::kQuietPollSeconds) << "settling after the sleep";
    while (runner->secondsToNextLook() == ScriptRunner::kQuietPollSeconds) {
        driver.advance(ScriptRunner::kQuietPollSeconds);
        ASSERT_EQ(runner->poll(), State::Running);
    }
    EXPECT_NEAR(runner->secondsToNextLook(), 3.0, 1e-9) << "waiting for the text until its time runs out";
}

TEST_F(ScriptRunnerTest, AToastThatCameAndWentWhileTheAppSettledCountsForTheNextWaitOnly) {
    // The second argument reports whether the app still has work. With it the runner cannot settle
    // before `busyUntil`, about 1.4 s after the toast has gone.
    DriverEnvironment busyWhileSaving{driver, [this] { return driver.clock().now() < app->home->busyUntil; }};
    const auto runnerWith = [&](const std::string& text) {
        auto parsed = testing::ScriptParser::parse(text, "toast.kvs");
        EXPECT_TRUE(parsed.script) << parsed.error;
        return std::make_unique<ScriptRunner>(std::move(*parsed.script), busyWhileSaving, driver, out);
    };

    // `expect-not` looks at the screen as it is now and passes, and it does not use up the memory
    // of the toast, which then satisfies the `wait`.
    auto seen = runnerWith("tap 保存\nexpect-not 已保存\nwait 已保存 0.5\n");
    EXPECT_EQ(run(*seen), State::Passed) << seen->failureReport();

    // A later act starts afresh: the toast is gone and no longer counts.
    auto stale = runnerWith("tap 保存\ntap 加一\nwait 已保存 0.5\n");
    EXPECT_EQ(run(*stale), State::Failed);
    EXPECT_NE(stale->failureReason().find("did not appear"), std::string::npos) << stale->failureReport();
}

TEST_F(ScriptRunnerTest, AFailureNamesTheLineTheStepWhyAndWhatWasOnScreen) {
    struct Case {
        std::string script;
        int line;
        const char* why;
    };
    // One app serves the whole table, and the reset at the end of the loop closes an alert and
    // returns to the first tab but does nothing explicit about focus. So `type 123` and `clear`,
    // which need an app with no focused field, stand before the case that taps `手机号`. In that case
    // `abc` is lost because the field's delegate refuses letters.
    const Case cases[] = {
        {"tap 加一\nexpect 不存在", 2, "\"不存在\" is not on screen"},
        {"expect-not 你好", 1, "\"你好\" is on screen"},
        {"tap 不可用", 1, "nothing visible and enabled shows \"不可用\""},
        {"tap 被遮挡", 1, "would land on View instead"},
        {"tap-at 5000 5000", 1, "nothing on screen at (5000, 5000)"},
        {"type 123", 1, "keyboard focus"},
        {"clear", 1, "keyboard focus"},
        {"tap 手机号\ntype abc", 2, "took none of the text"},
        {"alert 确定", 1, "no alert is shown"},
        {"tap 提示\nalert 好的", 2, "its buttons: \"取消\" \"确定\""},
        {"tab 5", 1, "there are 2 tabs"},
        {"back", 1, "no back button"},
        {"tab 1\nscroll-to 第99行", 2, "from end to end without seeing \"第99行\""},
        {"scroll-to 第9行", 1, "no scroll, table or grid view"},
        {"swipe left 没有这个", 1, "nothing visible and enabled shows \"没有这个\""},
        {"screenshot unwritable.png", 1, "could not write \"unwritable.png\""},
        {"wait-gone 你好 0.5", 1, "\"你好\" did not go away within 0.5 s"},
    };
    for (const auto& c : cases) {
        auto runner = runnerFor(c.script);
        ASSERT_TRUE(runner);
        EXPECT_EQ(run(*runner), State::Failed) << c.script;
        ASSERT_TRUE(runner->failedStep()) << c.script;
        EXPECT_EQ(runner->failedStep()->line, c.line) << c.script;
        EXPECT_NE(runner->failureReason().find(c.why), std::string::npos) << c.script << " → " << runner->failureReason();
        const std::string report = runner->failureReport();
        // The report has to open with the script's name, the line and the step as written: for the
        // first case, `tour.kvs:2: step failed: expect 不存在`.
        EXPECT_EQ(report.rfind("tour.kvs:" + std::to_string(c.line) + ": step failed: " + runner->failedStep()->source, 0),
                  0u)
            << report;
        EXPECT_NE(report.find(c.why), std::string::npos) << report;
        EXPECT_NE(report.find("visible texts:"), std::string::npos) << report;
        EXPECT_NE(std::find(runner->visibleTextsAtFailure().begin(), runner->visibleTextsAtFailure().end(), "首页"),
                  runner->visibleTextsAtFailure().end())
            << report;
        // The next script starts from the home tab again.
        driver.tapAlertButton("取消");
        if (auto tabs = driver.rootTabBarController()) tabs->setSelectedIndex(0);
        driver.settle();
    }
}

// Every screen the app settles on is looked over: a text covered by another view or cut fails the step that led
// there, or the first step when the first screen shows one, and the failure names both views.
TEST_F(ScriptRunnerTest, ACoveredOrCutTextFailsTheStepThatLedToIt) {
    struct Case {
        std::string script;
        int line;
        std::vector<std::string> why;
    };
    const Case cases[] = {
        {"expect 你好\ntap 盖住\nexpect 你好", 2,
         {"the screen it settled on shows a text a person cannot read whole:",
          "Label \"实付款：￥299.00\" (20,474 200x20) is covered by Button \"联系客服\" #service (60,469 80x30)"}},
        {"tap 截短\nexpect 你好", 1, {"Label \"限时特价\" (20,504 30x20) cuts its text"}},
        {"tap 稍后盖住\nwait 稍后的金额 5\nexpect 你好", 2, {"Label \"稍后的金额\"", "is covered by Button \"联系客服\""}},
    };
    for (const auto& c : cases) {
        auto runner = runnerFor(c.script);
        ASSERT_TRUE(runner);
        EXPECT_EQ(run(*runner), State::Failed) << c.script;
        ASSERT_TRUE(runner->failedStep()) << c.script;
        EXPECT_EQ(runner->failedStep()->line, c.line) << c.script;
        for (const auto& why : c.why) {
            EXPECT_NE(runner->failureReport().find(why), std::string::npos) << c.script << " → " << runner->failureReport();
        }
        // Iterates over a copy, because removing a view changes the list being walked. The strip
        // must be empty again, or the next script would fail on its first screen.
        for (const auto& view : std::vector(app->home->extras->subviews())) view->removeFromSuperview();
        driver.settle();
    }

    // The first screen, before any step.
    auto tag = ui::Label::create({20, 40, 30, 20});
    tag->setText("限时特价");
    app->home->extras->addSubview(tag);
    // `你好` is on screen and readable, so the step itself would pass; it fails for the tag found
    // before it ran.
    auto first = runnerFor("expect 你好");
    ASSERT_TRUE(first);
    EXPECT_EQ(run(*first), State::Failed);
    ASSERT_TRUE(first->failedStep());
    EXPECT_EQ(first->failedStep()->line, 1);
    EXPECT_EQ(first->failureReason().rfind("the first screen shows a text a person cannot read whole:", 0), 0u)
        << first->failureReason();
}

// A list taller than its screen, as the Mine tab's: its lower rows reach under the tab bar, where they show but
// a click lands on the bar.
class UnderTheBarList : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    void viewDidLoad() override {
        // Unlike the other list, this one is not resized to its view's bounds after loading; at
        // 667 tall, its lowest visible rows reach under the tab bar.
        table = ui::TableView::create({0, 0, 375, 667});
        table->registerCell("Row", [](const std::string& id) { return ui::TableViewCell::create({}, id); });
        auto self = std::dynamic_pointer_cast<UnderTheBarList>(shared_from_this());
        table->setDataSource(self);
        table->setDelegate(self);
        view()->addSubview(table);
    }
    int numberOfRows(ui::TableView&, int) override { return 30; }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& t, const ui::IndexPath& p) override {
        auto cell = t.dequeueReusableCell("Row");
        cell->textLabel()->setText("地址" + std::to_string(p.row));
        return cell;
    }
    void didSelectRow(ui::TableView&, const ui::IndexPath& p) override { selected.push_back(p.row); }

    std::shared_ptr<ui::TableView> table;
    std::vector<int> selected;
};

class UnderTheBarApp : public ui::ApplicationDelegate {
public:
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        list = std::make_shared<UnderTheBarList>();
        tabs = ui::TabBarController::create();
        auto cart = std::make_shared<ui::ViewController>();
        cart->tabBarItem()->setTitle("购物车");
        list->tabBarItem()->setTitle("我的");
        tabs->setViewControllers({list, cart});
        window_ = ui::Window::create();
        window_->setRootViewController(tabs);
        window_->makeKeyAndVisible();
        return true;
    }
    std::shared_ptr<ui::Window> window() const override { return window_; }

    std::shared_ptr<UnderTheBarList> list;
    std::shared_ptr<ui::TabBarController> tabs;

private:
    std::shared_ptr<ui::Window> window_;
};

TEST(ScriptRunnerReachTest, ARowUnderTheTabBarIsScrolledClearOfItAndATapThatWouldHitTheBarDoesNothing) {
    testing::UiDriver driver;
    auto app = std::dynamic_pointer_cast<UnderTheBarApp>(driver.launch([] { return std::make_shared<UnderTheBarApp>(); }));
    ASSERT_TRUE(app);
    DriverEnvironment environment(driver);
    std::ostringstream out;
    // The row drawn with its centre under the tab bar.
    const ui::Rect bar = app->tabs->tabBar()->convertRectTo(app->tabs->tabBar()->bounds(), nullptr);
    // Picked by geometry and not by a fixed row number, so a change in row or bar height need not
    // break the test. Bar and cell centres are both converted with a null target, which puts them
    // in one coordinate space.
    std::string covered;
    for (const auto& cell : app->list->table->visibleCells()) {
        if (bar.contains(cell->convertPointTo(cell->bounds().center(), nullptr))) covered = cell->textLabel()->text();
    }
    ASSERT_FALSE(covered.empty()) << driver.visibleTree();
    // The row counts as showing although the bar lies over its centre, which is why a tap has to
    // check its landing point as well.
    ASSERT_TRUE(driver.isShowing(covered));
    // Hands back the runner so that its state and reason can be read; 2000 turns of 0.05 s cap the
    // run at 100 simulated seconds.
    auto run = [&](const std::string& text) {
        auto parsed = testing::ScriptParser::parse(text);
        EXPECT_TRUE(parsed.script) << parsed.error;
        auto runner = std::make_unique<ScriptRunner>(std::move(*parsed.script), environment, driver, out);
        for (int turn = 0; turn < 2000 && runner->poll() == State::Running; ++turn) driver.advance(0.05);
        return runner;
    };

    auto tap = run("tap " + covered);
    EXPECT_EQ(tap->state(), State::Failed);
    EXPECT_NE(tap->failureReason().find("would land on"), std::string::npos) << tap->failureReason();
    EXPECT_EQ(app->tabs->selectedIndex(), 0u) << "the tab bar under the row was not clicked";
    EXPECT_TRUE(app->list->selected.empty());

    // The row is on screen from the start, so `scroll-to` must move it clear of the bar rather
    // than stop at once; the same tap that failed then works.
    auto scrolled = run("scroll-to " + covered + "\ntap " + covered);
    EXPECT_EQ(scrolled->state(), State::Passed) << scrolled->failureReport();
    EXPECT_EQ(app->tabs->selectedIndex(), 0u);
    ASSERT_EQ(app->list->selected.size(), 1u);
    EXPECT_EQ("地址" + std::to_string(app->list->selected.front()), covered);
}

TEST_F(ScriptRunnerTest, AddPhotoSavesPicturesIntoThePhotoLibraryInOrder) {
    namespace fs = std::filesystem;
    testing::OpenUmask openUmask; // the script's pictures are readable by all; their copies in the home are not
    // The script is given a path in this folder as its name, without being written there;
    // `photos/b.png` is looked up next to that path.
    const fs::path folder = driver.home().path() / "scripts";
    fs::create_directories(folder / "photos");
    const auto png = base::Bitmap::filled(3, 2, 0x3366ccff).encodePng();
    ASSERT_TRUE(png);
    std::ofstream(folder / "photos" / "b.png", std::ios::binary) << *png;
    std::ofstream(folder / "photos" / "a.png", std::ios::binary) << *png;
    std::ofstream(folder / "notes.txt") << "not a picture";
    auto parsed = testing::ScriptParser::parse("add-photo photos/b.png\nadd-photo photos/a.png\nadd-photo notes.txt\n",
                                               (folder / "photos.kvs").string());
    ASSERT_TRUE(parsed.script);
    ScriptRunner runner(std::move(*parsed.script), environment, driver, out);
    // The third step fails, and the two pictures added before it stay in the library.
    EXPECT_EQ(run(runner), State::Failed);
    ASSERT_TRUE(runner.failedStep());
    EXPECT_EQ(runner.failedStep()->line, 3);
    EXPECT_NE(runner.failureReason().find("is not a PNG or JPEG picture"), std::string::npos);
    const auto photos = media::ImagePicker::photoLibraryPhotos();
    ASSERT_EQ(photos.size(), 2u) << "relative paths are the script's";
    EXPECT_EQ(photos[0].filename(), "IMG_0001.png") << "added photos keep the order they were added in";
    EXPECT_EQ(photos[1].filename(), "IMG_0002.png");
    for (const fs::path& added : {media::ImagePicker::photoLibraryFolder(), photos[0], photos[1]}) {
        // Owner-only bits: 0700 for the folder, 0600 for the two pictures.
        EXPECT_EQ(fs::status(added).permissions(), fs::is_directory(added) ? fs::perms::owner_all
                                                                            : fs::perms::owner_read | fs::perms::owner_write)
            << added;
    }
}

// Records what reaches an application delegate from outside, with the application's state at that moment.
class RecordingDelegate : public ui::ApplicationDelegate {
public:
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        window_ = ui::Window::create();
        window_->setRootViewController(std::make_shared<ui::ViewController>());
        window_->makeKeyAndVisible();
        return true;
    }
    // Stores the call with the application's state as it is now; the state is taken here because
    // it may change before the test reads the list.
    bool openURL(ui::Application& application, const std::string& url, const std::string& source,
                 const base::Json& annotation) override {
        calls.push_back({{"call", "openURL"}, {"url", url}, {"source", source}, {"annotation", annotation},
                         {"state", static_cast<int>(application.applicationState())}});
        return true;
    }
    void didReceiveRemoteNotification(ui::Application& application, const base::Json& payload) override {
        calls.push_back({{"call", "didReceiveRemoteNotification"}, {"payload", payload},
                         {"state", static_cast<int>(application.applicationState())}});
    }
    // Recorded so that a hand-over which also woke the app would show as extra entries in the
    // list.
    void willEnterForeground(ui::Application&) override { calls.push_back({{"call", "willEnterForeground"}}); }
    void didBecomeActive(ui::Application&) override { calls.push_back({{"call", "didBecomeActive"}}); }
    std::shared_ptr<ui::Window> window() const override { return window_; }

    std::vector<base::Json> calls;

private:
    std::shared_ptr<ui::Window> window_;
};

TEST(ScriptRunnerHandOverTest, OpenUrlAndPushReachTheDelegateAsTheSystemDeliversThem) {
    testing::UiDriver driver;
    auto delegate = std::dynamic_pointer_cast<RecordingDelegate>(
        driver.launch([] { return std::make_shared<RecordingDelegate>(); }));
    ASSERT_TRUE(delegate);
    DriverEnvironment environment(driver);
    std::ostringstream out;

    const std::string alipayResult = "kelvora://safepay/?%7B%22resultStatus%22%3A%229000%22%7D";
    const std::string weChatPay = "wx5fb2d83c19e0a6b4://pay/?returnKey=&ret=0";
    const base::Json orderNotice = {{"aps", {{"alert", "您的订单已发货"}}}, {"type", 1}, {"object_id", 7}};
    // `dump()` without arguments writes compact JSON, so the payload has no spaces and stays one
    // word of the script. The first URL has a source after it and the second has none.
    const std::string script = "open-url " + alipayResult + " com.alipay.iphoneclient\n" + "open-url " + weChatPay +
                               "\n" + "push " + orderNotice.dump() + "\n";
    // Active comes first because `enterBackground` is not undone: the second round runs with the
    // app in the background.
    for (const auto state : {ui::ApplicationState::Active, ui::ApplicationState::Background}) {
        if (state == ui::ApplicationState::Background) driver.application().enterBackground();
        delegate->calls.clear();
        auto parsed = testing::ScriptParser::parse(script);
        ASSERT_TRUE(parsed.script) << parsed.error;
        ScriptRunner runner(std::move(*parsed.script), environment, driver, out);
        for (int turn = 0; turn < 1000 && runner.poll() == State::Running; ++turn) driver.advance(0.05);
        ASSERT_EQ(runner.state(), State::Passed) << runner.failureReport();
        const auto scripted = delegate->calls;

        // The system's own hand-over and push paths, with the same values.
        delegate->calls.clear();
        driver.application().handOverURL(alipayResult, "com.alipay.iphoneclient");
        driver.application().handOverURL(weChatPay, "");
        driver.application().receiveRemoteNotification(orderNotice);
        // Compares order, arguments and state in one go. The count below rules out a match of two
        // empty lists, and shows that no foreground or active call came in between.
        EXPECT_EQ(scripted, delegate->calls);
        ASSERT_EQ(scripted.size(), 3u);
        EXPECT_EQ(scripted[0]["source"], "com.alipay.iphoneclient");
        EXPECT_EQ(scripted[1]["source"], "");
        EXPECT_EQ(scripted[2]["payload"], orderNotice);
        EXPECT_EQ(scripted[2]["state"], static_cast<int>(state));
    }
}

} // namespace
