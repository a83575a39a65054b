#include "tests/platform/render/RenderTestSupport.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/scripting/ScriptedHost.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

#if defined(KELVORA_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

namespace fs = std::filesystem;

// A counter: a greeting, a button that counts its taps and a label that shows the count.
class CounterApp : public ui::ApplicationDelegate {
public:
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        auto root = std::make_shared<ui::ViewController>();
        root->view()->setBackgroundColor(ui::Color::white());
        auto greeting = ui::Label::create({20, 40, 200, 30});
        greeting->setText("你好");
        auto count = ui::Label::create({20, 80, 200, 30});
        count->setText("次数:0");
        auto button = ui::Button::create(ui::ButtonType::System, {20, 120, 100, 44});
        button->setTitle("加一");
        button->addAction(ui::ControlEvent::TouchUpInside, [this, count](ui::Control&) {
            count->setText("次数:" + std::to_string(++taps));
        });
        // A sheet that slides up over the counter and back down again.
        auto open = ui::Button::create(ui::ButtonType::System, {20, 180, 100, 44});
        open->setTitle("打开");
        std::weak_ptr<ui::ViewController> weakRoot = root;
        open->addAction(ui::ControlEvent::TouchUpInside, [weakRoot](ui::Control&) {
            auto sheet = std::make_shared<ui::ViewController>();
            sheet->view()->setBackgroundColor(ui::Color::white());
            auto close = ui::Button::create(ui::ButtonType::System, {20, 120, 100, 44});
            close->setTitle("关闭");
            std::weak_ptr<ui::ViewController> weakSheet = sheet;
            close->addAction(ui::ControlEvent::TouchUpInside, [weakSheet](ui::Control&) {
                if (auto strong = weakSheet.lock()) strong->dismissViewController(true);
            });
            sheet->view()->addSubview(close);
            if (auto strong = weakRoot.lock()) strong->presentViewController(sheet, true);
        });
        for (const auto& view : std::vector<std::shared_ptr<ui::View>>{greeting, count, button, open}) {
            root->view()->addSubview(view);
        }
        window_ = ui::Window::create();
        window_->setRootViewController(root);
        window_->makeKeyAndVisible();
        return true;
    }
    std::shared_ptr<ui::Window> window() const override { return window_; }
    int taps = 0;

private:
    std::shared_ptr<ui::Window> window_;
};

class ScriptedHostTest : public rendertest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        folder = fs::temp_directory_path() / ("kelvora-scripted-host-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override {
        fs::remove_all(folder);
        RenderTest::TearDown();
    }

    fs::path write(const std::string& name, const std::string& text) {
        std::ofstream(folder / name, std::ios::binary) << text;
        return folder / name;
    }

    // Runs the program's entry with these arguments; `err` receives what it printed to stderr.
    int run(std::vector<std::string> args, std::string& err) {
        args.insert(args.begin(), "kelvora");
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        ::testing::internal::CaptureStderr();
        const int code = scripting::ScriptedHost::main(static_cast<int>(argv.size()), argv.data(), [this] {
            app = std::make_shared<CounterApp>();
            return app;
        });
        err = ::testing::internal::GetCapturedStderr();
        return code;
    }

    fs::path folder;
    std::shared_ptr<CounterApp> app;
};

TEST_F(ScriptedHostTest, APassingScriptRunsOnTheLaunchedAppAndEndsWithZero) {
    const auto script = write("count.kvs", "expect 你好\ntap 加一\nexpect 次数:1\nscreenshot " +
                                               (folder / "shots" / "count.png").string() + "\nquit\ntap 加一\n");
    std::string err;
    EXPECT_EQ(run({"--headless", "--screen", "320x480", "--script", script.string()}, err), 0) << err;
    ASSERT_TRUE(app);
    EXPECT_EQ(app->taps, 1) << "nothing runs after quit";
    std::ifstream in(folder / "shots" / "count.png", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const auto picture = base::Bitmap::decode(bytes.str());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 640);
    EXPECT_EQ(picture->height(), 960);
}

// A screen sliding in or out keeps the app busy: the next step acts on the screen the slide ends on.
TEST_F(ScriptedHostTest, TheNextStepWaitsForAScreenToFinishSlidingInOrOut) {
    base::Clock::setCurrent(nullptr); // the slides end on the real clock, as in the program
    const auto script = write("sheet.kvs", "tap 打开\ntap 关闭\ntap 加一\ntap 打开\ntap 关闭\ntap 加一\nexpect 次数:2\n");
    std::string err;
    EXPECT_EQ(run({"--headless", "--script", script.string()}, err), 0) << err;
    ASSERT_TRUE(app);
    EXPECT_EQ(app->taps, 2);
}

TEST_F(ScriptedHostTest, AFailingStepEndsWithOneAndSaysWhereWhatAndWhy) {
    const auto script = write("fail.kvs", "tap 加一\nexpect 次数:2\n");
    std::string err;
    EXPECT_EQ(run({"--headless", "--script", script.string()}, err), 1);
    EXPECT_NE(err.find(script.string() + ":2: step failed: expect 次数:2"), std::string::npos) << err;
    EXPECT_NE(err.find("why: \"次数:2\" is not on screen"), std::string::npos) << err;
    EXPECT_NE(err.find("visible texts: \"你好\" \"次数:1\" \"加一\""), std::string::npos) << err;
}

TEST_F(ScriptedHostTest, AScriptThatCannotBeReadStopsBeforeLaunching) {
    std::string err;
    EXPECT_EQ(run({"--headless", "--script", write("bad.kvs", "tap 加一\nwait 你好 forever\n").string()}, err), 2);
    EXPECT_NE(err.find("bad.kvs:2: SECONDS must be a number"), std::string::npos) << err;
    EXPECT_EQ(run({"--headless", "--script", (folder / "none.kvs").string()}, err), 2);
    EXPECT_NE(err.find("none.kvs: cannot be read"), std::string::npos) << err;
    EXPECT_EQ(run({"--headless", "--script"}, err), 2);
    EXPECT_NE(err.find("--script needs a file path"), std::string::npos) << err;
    EXPECT_FALSE(app) << "nothing was launched";
}

TEST_F(ScriptedHostTest, TheScriptRunsInTheWindowToo) {
#if defined(KELVORA_ADDRESS_SANITIZER)
    // SDL's video back ends keep a few allocations of their own past SDL_Quit.
    __lsan_disable();
#endif
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string err;
    const int code = run({"--script", write("window.kvs", "tap 加一\ntap 加一\nexpect 次数:2\n").string()}, err);
    ::unsetenv("SDL_VIDEODRIVER");
#if defined(KELVORA_ADDRESS_SANITIZER)
    __lsan_enable();
#endif
    EXPECT_EQ(code, 0) << err;
    ASSERT_TRUE(app);
    EXPECT_EQ(app->taps, 2);
}

} // namespace
