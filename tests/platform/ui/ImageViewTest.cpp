#include "UiCoreFixture.h"

#include "platform/base/Sandbox.h"
#include "platform/base/Dispatch.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;
using ui::ImageView;

class UiImageView : public uitest::UiCoreTest {
protected:
    void SetUp() override {
        UiCoreTest::SetUp();
        std::string pattern = (fs::temp_directory_path() / "kelvora-ui-imageview-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        home_ = pattern;
        base::sandbox::setHome(home_);
    }
    void TearDown() override {
        if (thread_.joinable()) {
            server_.stop();
            thread_.join();
        }
        base::RunLoop::main().runUntilIdle();
        base::sandbox::setHome({});
        std::error_code ignored;
        fs::remove_all(home_, ignored);
        UiCoreTest::TearDown();
    }

    // Serves a 4 × 2 PNG at /pic.png and /other.png on 127.0.0.1; anything else is 404.
    std::string startServer() {
        std::string picture = *base::Bitmap::filled(4, 2, 0xFF0000FF).encodePng();
        std::string other = *base::Bitmap::filled(6, 6, 0x00FF00FF).encodePng();
        server_.Get("/pic.png", [picture, this](const httplib::Request&, httplib::Response& response) {
            ++requests_;
            response.set_content(picture, "image/png");
        });
        server_.Get("/other.png", [other](const httplib::Request&, httplib::Response& response) {
            response.set_content(other, "image/png");
        });
        server_.set_keep_alive_max_count(1); // close after each answer, so stopping never waits on idle sockets
        int port = server_.bind_to_any_port("127.0.0.1");
        EXPECT_GT(port, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
        return "http://127.0.0.1:" + std::to_string(port);
    }

    fs::path home_;
    httplib::Server server_;
    std::thread thread_;
    std::atomic<int> requests_{0};
};

TEST_F(UiImageView, UrlImageReplacesThePlaceholderWhenItArrives) {
    std::string base = startServer();
    auto placeholder = ui::Image::solid(ui::Color::gray(), {1, 1});
    auto view = ImageView::create({0, 0, 50, 50});
    std::shared_ptr<ui::Image> delivered;
    bool called = false;
    view->setImageWithURL(base + "/pic.png", placeholder, [&](std::shared_ptr<ui::Image> image) {
        called = true;
        delivered = image;
    });
    EXPECT_EQ(view->image(), placeholder);
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return called; }, 10));
    ASSERT_NE(delivered, nullptr);
    EXPECT_EQ(view->image(), delivered);
    EXPECT_EQ(view->image()->size(), (ui::Size{4, 2}));

    // A second view gets the picture from memory at once, without a request.
    auto again = ImageView::create();
    again->setImageWithURL(base + "/pic.png");
    ASSERT_NE(again->image(), nullptr);
    EXPECT_EQ(again->image()->size(), (ui::Size{4, 2}));
    EXPECT_EQ(requests_.load(), 1);
}

// A placeholder in the window is not decoded ahead while the picture is on its way (it is seldom seen); once the
// load has failed and the placeholder stays, it is.
TEST_F(UiImageView, PlaceholdersAreDecodedAheadOnlyWhenTheyStay) {
    std::string base = startServer();
    const std::string png = *base::Bitmap::filled(8, 8, 0x808080FF).encodePng();
    auto window = ui::Window::create({0, 0, 100, 100});
    window->makeKeyAndVisible();
    for (const char* path : {"/pic.png", "/missing.png"}) {
        SCOPED_TRACE(path);
        auto placeholder = ui::Image::fromDataDecodedLater(png);
        auto view = ImageView::create({0, 0, 50, 50});
        bool called = false;
        view->setImageWithURL(base + path, placeholder, [&](std::shared_ptr<ui::Image>) { called = true; });
        window->addSubview(view);
        base::dispatch::waitForBackgroundIdle();
        EXPECT_FALSE(placeholder->isDecoded()) << "the picture is on its way";
        ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return called; }, 10));
        base::dispatch::waitForBackgroundIdle();
        EXPECT_EQ(placeholder->isDecoded(), view->image() == placeholder);
    }
    // Without a picture to load (an empty URL) the placeholder waits until drawn; a picture set later is decoded.
    auto placeholder = ui::Image::fromDataDecodedLater(png);
    auto view = ImageView::create({0, 0, 50, 50});
    view->setImageWithURL("", placeholder);
    window->addSubview(view);
    view->setFrame({10, 10, 40, 40});
    base::dispatch::waitForBackgroundIdle();
    EXPECT_FALSE(placeholder->isDecoded());
    auto picture = ui::Image::fromDataDecodedLater(png);
    view->setImage(picture);
    base::dispatch::waitForBackgroundIdle();
    EXPECT_TRUE(picture->isDecoded());
    window->setHidden(true);
}

TEST_F(UiImageView, FailuresKeepThePlaceholderAndNewerLoadsWin) {
    std::string base = startServer();
    auto placeholder = ui::Image::solid(ui::Color::gray(), {1, 1});
    auto view = ImageView::create();
    int outcomes = 0;
    std::shared_ptr<ui::Image> failed = placeholder;
    view->setImageWithURL(base + "/missing.png", placeholder, [&](std::shared_ptr<ui::Image> image) {
        ++outcomes;
        failed = image;
    });
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return outcomes == 1; }, 10));
    EXPECT_EQ(failed, nullptr);
    EXPECT_EQ(view->image(), placeholder);

    // A reused view asks for another picture before the first arrives: only the newer one lands.
    bool firstCalled = false, secondCalled = false;
    view->setImageWithURL(base + "/pic.png", nullptr, [&](std::shared_ptr<ui::Image>) { firstCalled = true; });
    view->setImageWithURL(base + "/other.png", nullptr, [&](std::shared_ptr<ui::Image>) { secondCalled = true; });
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return secondCalled; }, 10));
    base::RunLoop::main().runUntil([] { return false; }, 0.2); // let a stray first answer arrive, if any
    EXPECT_FALSE(firstCalled);
    EXPECT_EQ(view->image()->size(), (ui::Size{6, 6}));

    // A view that goes away before its picture arrives is simply forgotten.
    bool orphanCalled = false;
    auto orphan = ImageView::create();
    orphan->setImageWithURL(base + "/pic.png?x", nullptr, [&](std::shared_ptr<ui::Image>) { orphanCalled = true; });
    orphan.reset();
    base::RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_FALSE(orphanCalled);
}

TEST_F(UiImageView, FrameAnimationCyclesOnTheClock) {
    std::vector<std::shared_ptr<ui::Image>> frames;
    for (auto color : {ui::Color::red(), ui::Color::green(), ui::Color::blue()}) {
        frames.push_back(ui::Image::solid(color, {25, 25}));
    }
    auto still = ui::Image::solid(ui::Color::black(), {25, 25});
    auto view = ImageView::create(still);
    EXPECT_EQ(view->frame(), ui::Rect(0, 0, 25, 25));
    view->setAnimationImages(frames);
    view->setAnimationDuration(0.9);
    view->setAnimationRepeatCount(1);
    view->startAnimating();
    EXPECT_EQ(view->displayedImage(), frames[0]);
    clock->advance(0.3);
    EXPECT_EQ(view->displayedImage(), frames[1]);
    clock->advance(0.3);
    EXPECT_EQ(view->displayedImage(), frames[2]);
    clock->advance(0.3); // one cycle done: back to the still image
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(view->displayedImage(), still);

    view->setAnimationRepeatCount(0);
    view->startAnimating();
    clock->advance(10);
    EXPECT_TRUE(view->isAnimating());
    view->stopAnimating();
    EXPECT_EQ(view->displayedImage(), still);
    view->startAnimating();
    view.reset(); // destroyed while animating: its timer goes with it
    clock->advance(1);
}

} // namespace
