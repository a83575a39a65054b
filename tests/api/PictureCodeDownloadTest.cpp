// The wallet's picture code: downloaded through the shared client, within its deadline and the picture code's cap.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/api/KvrApi.h"
#include "platform/base/Bitmap.h"
#include "platform/base/Sandbox.h"
#include "platform/net/DownloadLimits.h"
#include "platform/ui/Image.h"
#include "tests/PaddedPng.h"
#include "tests/api/ApiClientTestSupport.h"
#include "tests/platform/net/NetTestSupport.h"

namespace picturecode {

class PictureCodeDownloadTest : public apitest::ApiClientTest {
protected:
    void TearDown() override {
        gate.open();
        unsetenv("KELVORA_REQUEST_DEADLINE");
        ApiClientTest::TearDown();
    }

    // Asks for the picture code; `called` is set once its completion ran, `image` to what it gave.
    static void fetch(std::shared_ptr<ui::Image>& image, bool& called) {
        KvrApi::sharedKvrApi().getVerifyCodeCallback([&](std::shared_ptr<ui::Image> i, std::optional<KvrError>) {
            called = true;
            image = std::move(i);
        });
    }

    // Nothing of a failed picture code is left where it is downloaded and kept. A transfer ended by its deadline is
    // dropped by the client's worker thread, with its partial file, just after its failure is told: nothing reaches
    // the main run loop then, so the folder is looked at until it is empty.
    static void expectNothingKept() {
        const auto documents = base::sandbox::documents();
        const auto empty = [&documents] {
            std::error_code error;
            return !std::filesystem::exists(documents, error) || std::filesystem::is_empty(documents, error);
        };
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!empty() && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(empty());
    }

    nettest::Gate gate;
};

// The deadline the shop's requests run with (KELVORA_REQUEST_DEADLINE) ends a picture code that never comes.
TEST_F(PictureCodeDownloadTest, TakesTheSharedClientsDeadline) {
    setenv("KELVORA_REQUEST_DEADLINE", "5", 1);
    APIClient::resetForTesting();
    ASSERT_DOUBLE_EQ(APIClient::sharedClient().deadline(), 5.0);
    server.on("app/getVerifyCode", [this](const testing::RecordedRequest&) {
        gate.wait();
        return testing::ShopServer::raw("", "image/png", 404);
    });
    std::shared_ptr<ui::Image> image;
    bool called = false;
    fetch(image, called);
    ASSERT_TRUE(gate.waitForArrivals(1));
    clock->advance(4.9);
    base::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(called) << "still within the deadline";
    clock->advance(0.2);
    ASSERT_TRUE(waitFor([&] { return called; }));
    EXPECT_FALSE(image);
    gate.open();
    expectNothingKept();
}

// However large the server says its picture is, or however long it streams one, the download stops at the cap:
// no large file is kept, nothing is read whole.
TEST_F(PictureCodeDownloadTest, AHugePictureCodeFailsCleanly) {
    // Declared before the server, so they outlive the server's threads, which may still be writing as it stops.
    std::atomic<bool> announced = false;
    std::atomic<std::size_t> sent = 0;
    nettest::LoopbackServer hostile;
    static const std::string block(64 * 1024, '\0');
    constexpr std::size_t kHuge = std::size_t(1) << 30; // a gigabyte
    hostile.server.Get("/api/app/getVerifyCode", [&](const httplib::Request&, httplib::Response& response) {
        const auto provide = [&sent](std::size_t, httplib::DataSink& sink) {
            if (sent >= kHuge || !sink.write(block.data(), block.size())) return false;
            sent += block.size();
            return true;
        };
        if (announced) {
            response.set_content_provider(kHuge, "image/png",
                                          [provide](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                              return provide(offset, sink);
                                          });
        } else {
            response.set_chunked_content_provider("image/png", provide);
        }
    });
    hostile.start();
    setenv("KELVORA_API_BASE_URL", hostile.url("/api").c_str(), 1);
    APIClient::resetForTesting();
    for (const bool announcing : {true, false}) {
        SCOPED_TRACE(announcing ? "announced" : "streamed");
        announced = announcing;
        sent = 0;
        std::shared_ptr<ui::Image> image;
        bool called = false;
        fetch(image, called);
        ASSERT_TRUE(waitFor([&] { return called; }));
        EXPECT_FALSE(image);
        expectNothingKept();
        // The cap and what the connection buffered, nowhere near the gigabyte.
        EXPECT_LT(sent.load(), net::DownloadLimits::kPictureCodeBytes + 16u * 1024 * 1024);
    }
}

// The picture code's own cap holds, not a picture's: a real picture one byte past it is refused and leaves nothing
// behind, one of exactly the cap shows.
TEST_F(PictureCodeDownloadTest, APictureOneBytePastThePictureCodesCapIsNone) {
    for (const std::size_t size : {net::DownloadLimits::kPictureCodeBytes + 1, net::DownloadLimits::kPictureCodeBytes}) {
        SCOPED_TRACE(size);
        const std::string png = testing::paddedPng(*base::Bitmap::filled(3, 2, 0x00FF00FF).encodePng(), size);
        ASSERT_EQ(png.size(), size);
        server.reply("app/getVerifyCode", testing::ShopServer::raw(png, "image/png"));
        std::shared_ptr<ui::Image> image;
        bool called = false;
        fetch(image, called);
        ASSERT_TRUE(waitFor([&] { return called; }));
        if (size > net::DownloadLimits::kPictureCodeBytes) {
            EXPECT_FALSE(image);
            expectNothingKept();
        } else {
            ASSERT_TRUE(image) << "a picture the size of the cap is a picture code";
            EXPECT_EQ(image->pixelWidth(), 3);
        }
    }
}

// Two picture codes asked for at once, the first one's reply held back until the second's has come: each request
// shows its own picture, and the one kept in the documents folder is the latest request's, not the latest reply's.
TEST_F(PictureCodeDownloadTest, OverlappingRequestsEachGetTheirOwnPictureAndTheLatestRequestsIsKept) {
    auto pictures = std::make_shared<std::vector<std::string>>(std::vector<std::string>{
        *base::Bitmap::filled(3, 2, 0x00FF00FF).encodePng(), *base::Bitmap::filled(5, 4, 0xFF0000FF).encodePng()});
    auto served = std::make_shared<std::atomic<std::size_t>>(0);
    server.on("app/getVerifyCode", [pictures, served](const testing::RecordedRequest&) {
        return testing::ShopServer::raw(pictures->at(std::min<std::size_t>((*served)++, 1)), "image/png");
    });
    const auto held = server.holdReplies("app/getVerifyCode", 1);
    std::shared_ptr<ui::Image> first;
    std::shared_ptr<ui::Image> second;
    bool firstCalled = false;
    bool secondCalled = false;
    fetch(first, firstCalled);
    ASSERT_TRUE(held->waitUntilHeld(1));
    fetch(second, secondCalled);
    ASSERT_TRUE(waitFor([&] { return secondCalled; }));
    held->open();
    ASSERT_TRUE(waitFor([&] { return firstCalled; }));

    ASSERT_TRUE(first);
    EXPECT_EQ(first->pixelWidth(), 3);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->pixelWidth(), 5);
    const auto documents = base::sandbox::documents();
    const auto kept =
        ui::Image::fromFile(documents / KvrApi::kVerifyCodeFileName, 1.0, net::DownloadLimits::kPictureCodeBytes);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->pixelWidth(), 5) << "the earlier request's picture replaced the latest one's";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(documents)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{KvrApi::kVerifyCodeFileName});
}

} // namespace picturecode
