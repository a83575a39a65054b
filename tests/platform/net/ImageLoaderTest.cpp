#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Bitmap.h"
#include "platform/base/Clock.h"
#include "platform/base/Dispatch.h"
#include "platform/base/RunLoop.h"
#include "platform/net/ImageLoader.h"
#include "tests/platform/net/NetTestSupport.h"

namespace {

using base::Bitmap;
using net::HttpError;
using net::ImageLoader;
using nettest::waitFor;

struct Result {
    int calls = 0;
    bool onMainThread = true;
    std::shared_ptr<const Bitmap> bitmap;
    std::optional<HttpError> error;
};

ImageLoader::Completion into(Result& result) {
    return [&result](std::shared_ptr<const Bitmap> bitmap, std::optional<HttpError> error) {
        ++result.calls;
        result.onMainThread = result.onMainThread && base::RunLoop::main().isCurrentThread();
        result.bitmap = std::move(bitmap);
        result.error = std::move(error);
    };
}

class ImageLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        base::RunLoop::main().resetForTesting();
        // Pictures of different sizes and colours: 10 × 10 red, 20 × 10 green, 30 × 10 blue.
        pictures["/red.png"] = *Bitmap::filled(10, 10, 0xFF0000FF).encodePng();
        pictures["/green.png"] = *Bitmap::filled(20, 10, 0x00FF00FF).encodePng();
        pictures["/blue.jpg"] = *Bitmap::filled(30, 10, 0x0000FFFF).encodeJpeg(90);
        pictures["/corrupt.png"] = "\x89PNG\r\n\x1a\nthis is no picture";
        // A picture announced one byte over the cap, and one that never ends: a PNG's signature and then zeros, in
        // pieces, until the client stops reading (or far past any cap).
        server.server.Get("/huge.png", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(ImageLoader::kMaxPictureBytes + 1, "image/png",
                                          [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                              return writePictureBytes(offset, length, sink);
                                          });
        });
        server.server.Get("/endless.png", [this](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("image/png", [this](std::size_t offset, httplib::DataSink& sink) {
                if (offset > 128u * 1024 * 1024) return false;
                return writePictureBytes(offset, 64 * 1024, sink);
            });
        });
        // Pictures that wait at the gate, counting how many requests are inside at once.
        server.server.Get(R"(/held/(\d+)\.png)", [this](const httplib::Request&, httplib::Response& response) {
            {
                std::lock_guard lock(hitsMutex);
                maxInside = std::max(maxInside, ++inside);
            }
            gate.wait();
            {
                std::lock_guard lock(hitsMutex);
                --inside;
            }
            left.notify_all();
            response.set_content(pictures["/red.png"], "image/png");
        });
        server.server.Get(R"(/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard lock(hitsMutex);
                ++hits[request.path];
            }
            auto found = pictures.find(request.path);
            if (found == pictures.end()) {
                response.status = 404;
                return;
            }
            response.set_content(found->second, "image/png");
        });
        server.start();
    }
    void TearDown() override {
        gate.open();
        base::RunLoop::main().resetForTesting();
    }

    bool writePictureBytes(std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        static const std::string signature = "\x89PNG\r\n\x1a\n";
        std::string piece(std::min<std::size_t>(length, 64 * 1024), '\0');
        for (std::size_t i = offset; i < signature.size() && i - offset < piece.size(); ++i) {
            piece[i - offset] = signature[i];
        }
        if (!sink.write(piece.data(), piece.size())) return false;
        sentPictureBytes += piece.size();
        return true;
    }

    std::shared_ptr<ImageLoader> makeLoader(std::size_t memoryLimit = ImageLoader::kDefaultMemoryLimitBytes) {
        return std::make_shared<ImageLoader>(folder.path() / "Caches" / "ImageCache", memoryLimit);
    }

    Result loadAndWait(ImageLoader& loader, const std::string& path) {
        Result result;
        loader.load(server.url(path), into(result));
        EXPECT_EQ(result.calls, 0) << "completions never run inside load()";
        EXPECT_TRUE(waitFor([&] { return result.calls > 0; }));
        base::RunLoop::main().runUntilIdle();
        EXPECT_EQ(result.calls, 1);
        EXPECT_TRUE(result.onMainThread);
        return result;
    }

    int hitsOf(const std::string& path) {
        std::lock_guard lock(hitsMutex);
        return hits[path];
    }

    nettest::TemporaryFolder folder;
    // Filled before the server starts; only read by its handler.
    std::map<std::string, std::string> pictures;
    std::mutex hitsMutex;
    std::map<std::string, int> hits;
    int inside = 0;
    int maxInside = 0;
    std::condition_variable left; // a held request's handler is done
    nettest::Gate gate;
    std::atomic<std::size_t> sentPictureBytes = 0;
    // Last, so it stops (and its handlers end) before the members they use go.
    nettest::LoopbackServer server;
};

TEST_F(ImageLoaderTest, FetchesOnceThenServesFromMemoryAndFromDisk) {
    auto loader = makeLoader();
    const Result first = loadAndWait(*loader, "/red.png");
    ASSERT_TRUE(first.bitmap);
    EXPECT_FALSE(first.error);
    EXPECT_EQ(first.bitmap->width(), 10);
    EXPECT_FALSE(first.bitmap->isDecoded()) << "a PNG arrives checked whole, and is decoded when first needed";
    EXPECT_EQ(first.bitmap->pixelAt(5, 5), 0xFF0000FFu);
    EXPECT_TRUE(first.bitmap->isDecoded());
    EXPECT_EQ(hitsOf("/red.png"), 1);
    EXPECT_EQ(loader->downloadsInFlight(), 0u) << "the download stopped counting when it ended";
    // The disk cache holds the downloaded bytes under the MD5 of the URL.
    const auto cacheFile = loader->cacheFolder() / ImageLoader::cacheFileName(server.url("/red.png"));
    EXPECT_EQ(cacheFile.filename().string().size(), 32u);
    EXPECT_TRUE(std::filesystem::exists(cacheFile));
    EXPECT_EQ(loader->diskCacheSize(), pictures["/red.png"].size());

    const Result fromMemory = loadAndWait(*loader, "/red.png");
    EXPECT_EQ(fromMemory.bitmap, first.bitmap) << "the very same decoded picture";
    EXPECT_EQ(loader->memoryCached(server.url("/red.png")), first.bitmap);

    loader->clearMemory();
    EXPECT_EQ(loader->memoryCacheBytes(), 0u);
    EXPECT_EQ(loader->memoryCached(server.url("/red.png")), nullptr);
    const Result fromDisk = loadAndWait(*loader, "/red.png");
    ASSERT_TRUE(fromDisk.bitmap);
    EXPECT_FALSE(fromDisk.bitmap->isDecoded());
    EXPECT_EQ(fromDisk.bitmap->pixels(), first.bitmap->pixels());
    EXPECT_EQ(hitsOf("/red.png"), 1) << "memory and disk answered, not the server";

    // A fresh loader over the same folder finds the file too.
    auto second = makeLoader();
    EXPECT_TRUE(loadAndWait(*second, "/red.png").bitmap);
    EXPECT_EQ(hitsOf("/red.png"), 1);
}

TEST_F(ImageLoaderTest, SimultaneousLoadsOfOneUrlShareOneFetch) {
    auto loader = makeLoader();
    Result a, b, c;
    loader->load(server.url("/blue.jpg"), into(a));
    loader->load(server.url("/blue.jpg"), into(b));
    loader->load(server.url("/blue.jpg"), into(c));
    ASSERT_TRUE(waitFor([&] { return a.calls && b.calls && c.calls; }));
    EXPECT_EQ(hitsOf("/blue.jpg"), 1);
    EXPECT_EQ(a.bitmap, b.bitmap);
    EXPECT_EQ(a.bitmap, c.bitmap);
    ASSERT_TRUE(a.bitmap);
    EXPECT_EQ(a.bitmap->width(), 30);
    EXPECT_TRUE(a.bitmap->isDecoded()) << "a JPEG is decoded as it arrives";
}

// A picture counts as on its way from the load until its completion runs (through the fetch and the decoding off
// the main thread), found or not; one from memory is never on its way.
TEST_F(ImageLoaderTest, ALoadIsPendingUntilItsCompletionRuns) {
    auto loader = makeLoader();
    for (const char* path : {"/green.png", "/missing.png", "/corrupt.png", "/green.png"}) {
        Result result;
        bool idleTooEarly = false;
        loader->load(server.url(path), into(result));
        EXPECT_EQ(loader->pendingLoadCount(), std::string(path) == "/green.png" && hitsOf(path) > 0 ? 0u : 1u) << path;
        ASSERT_TRUE(waitFor([&] {
            if (result.calls == 0 && loader->pendingLoadCount() == 0 && !loader->memoryCached(server.url(path))) {
                idleTooEarly = true;
            }
            return result.calls > 0;
        })) << path;
        EXPECT_FALSE(idleTooEarly) << path;
        EXPECT_EQ(loader->pendingLoadCount(), 0u) << path;
    }
}

TEST_F(ImageLoaderTest, FailuresReportAnErrorAndCacheNothing) {
    auto loader = makeLoader();
    struct Case {
        std::string url;
        HttpError::Kind kind;
    };
    const Case cases[] = {
        {server.url("/corrupt.png"), HttpError::Kind::Decoding},
        {server.url("/none.png"), HttpError::Kind::HttpStatus},
        {"http://127.0.0.1:" + std::to_string(nettest::closedLoopbackPort()) + "/x.png", HttpError::Kind::Transport},
        {"", HttpError::Kind::Transport},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Result result;
        loader->load(c.url, into(result));
        ASSERT_TRUE(waitFor([&] { return result.calls > 0; }));
        EXPECT_EQ(result.bitmap, nullptr);
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->kind, c.kind) << result.error->message;
        EXPECT_EQ(loader->memoryCached(c.url), nullptr);
        EXPECT_EQ(loader->downloadsInFlight(), 0u) << "a failed download stops counting";
    }
    EXPECT_EQ(loader->diskCacheSize(), 0u);
    EXPECT_EQ(loader->memoryCacheBytes(), 0u);
    // A failed picture is asked for again next time.
    Result again;
    loader->load(server.url("/corrupt.png"), into(again));
    ASSERT_TRUE(waitFor([&] { return again.calls > 0; }));
    EXPECT_EQ(hitsOf("/corrupt.png"), 2);
}

// Garbage, or a PNG cut short (its header intact: only checking every chunk finds it).
TEST_F(ImageLoaderTest, DamagedDiskCacheFileIsReplacedFromTheNetwork) {
    const std::string green = pictures["/green.png"];
    const std::string damaged[] = {"\xFF\xD8\xFF garbage", green.substr(0, green.size() - 20)};
    for (const std::string& bytes : damaged) {
        auto loader = makeLoader();
        const auto file = loader->cacheFolder() / ImageLoader::cacheFileName(server.url("/green.png"));
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        const int hitsBefore = hitsOf("/green.png");
        const Result result = loadAndWait(*loader, "/green.png");
        ASSERT_TRUE(result.bitmap);
        EXPECT_EQ(result.bitmap->width(), 20);
        EXPECT_EQ(result.bitmap->pixelAt(3, 3), 0x00FF00FFu);
        EXPECT_EQ(hitsOf("/green.png"), hitsBefore + 1);
        EXPECT_EQ(std::filesystem::file_size(file), green.size());
    }
}

// A disk cache file larger than any picture the loader would have kept is not read: the picture comes from the
// network and its file replaces the large one. The large file is a whole picture followed by a hole, so that
// reading it whole would give the picture.
TEST_F(ImageLoaderTest, ADiskCacheFileOverThePictureCapIsNotRead) {
    auto loader = makeLoader();
    int loads = 0;
    for (const bool asFile : {false, true}) {
        SCOPED_TRACE(asFile ? "loadFile" : "load");
        const auto file = loader->cacheFolder() / ImageLoader::cacheFileName(server.url("/green.png"));
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << pictures["/green.png"];
        std::filesystem::resize_file(file, ImageLoader::kMaxPictureBytes + 1);
        loader->clearMemory();
        bool arrived = false;
        if (asFile) {
            loader->loadFile(server.url("/green.png"), [&](std::optional<std::string> bytes, auto) {
                arrived = bytes == pictures["/green.png"];
            });
        } else {
            loader->load(server.url("/green.png"), [&](std::shared_ptr<const Bitmap> bitmap, auto) {
                arrived = bitmap && bitmap->width() == 20;
            });
        }
        ASSERT_TRUE(waitFor([&] { return arrived; }));
        EXPECT_EQ(hitsOf("/green.png"), ++loads) << "fetched from the network";
        EXPECT_TRUE(waitFor([&] { return std::filesystem::file_size(file) == pictures["/green.png"].size(); }));
    }
}

TEST_F(ImageLoaderTest, NewerLoadForTheSameOwnerReplacesTheOlder) {
    auto loader = makeLoader();
    int cellA = 0, cellB = 0;
    Result oldA, newA, onlyB;
    loader->loadFor(&cellA, server.url("/red.png"), into(oldA));
    loader->loadFor(&cellB, server.url("/red.png"), into(onlyB));
    loader->loadFor(&cellA, server.url("/green.png"), into(newA));
    ASSERT_TRUE(waitFor([&] { return newA.calls > 0 && onlyB.calls > 0; }));
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(oldA.calls, 0);
    ASSERT_TRUE(newA.bitmap);
    EXPECT_EQ(newA.bitmap->width(), 20);
    ASSERT_TRUE(onlyB.bitmap);
    EXPECT_EQ(onlyB.bitmap->width(), 10) << "another owner's load of the replaced URL still completes";

    // Also when the older load would be answered from memory, and after cancelFor.
    Result memoryOld, memoryNew, cancelled;
    loader->loadFor(&cellA, server.url("/red.png"), into(memoryOld));
    loader->loadFor(&cellA, server.url("/green.png"), into(memoryNew));
    loader->loadFor(&cellB, server.url("/green.png"), into(cancelled));
    loader->cancelFor(&cellB);
    ASSERT_TRUE(waitFor([&] { return memoryNew.calls > 0; }));
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(memoryOld.calls, 0);
    EXPECT_EQ(cancelled.calls, 0);
    EXPECT_EQ(memoryNew.calls, 1);
    EXPECT_EQ(hitsOf("/red.png"), 1);
    EXPECT_EQ(hitsOf("/green.png"), 1);
}

TEST_F(ImageLoaderTest, MemoryCacheStaysWithinItsLimitDroppingTheLeastRecentlyUsed) {
    // Room for red (400 bytes) and green (800 bytes), not for blue (1200 bytes) as well.
    auto loader = makeLoader(2000);
    loadAndWait(*loader, "/red.png");
    loadAndWait(*loader, "/green.png");
    loadAndWait(*loader, "/red.png"); // red is now the most recently used
    EXPECT_EQ(loader->memoryCacheBytes(), 1200u);
    loadAndWait(*loader, "/blue.jpg");
    EXPECT_LE(loader->memoryCacheBytes(), 2000u);
    EXPECT_NE(loader->memoryCached(server.url("/red.png")), nullptr);
    EXPECT_EQ(loader->memoryCached(server.url("/green.png")), nullptr);
    EXPECT_NE(loader->memoryCached(server.url("/blue.jpg")), nullptr);

    // A picture larger than the whole limit is handed over but not kept.
    auto tiny = makeLoader(100);
    EXPECT_TRUE(loadAndWait(*tiny, "/red.png").bitmap);
    EXPECT_EQ(tiny->memoryCacheBytes(), 0u);
}

TEST_F(ImageLoaderTest, DiskCacheReportsItsSizeAndClears) {
    auto loader = makeLoader();
    EXPECT_EQ(loader->diskCacheSize(), 0u) << "a missing folder is an empty cache";
    loadAndWait(*loader, "/red.png");
    loadAndWait(*loader, "/blue.jpg");
    EXPECT_EQ(loader->diskCacheSize(), pictures["/red.png"].size() + pictures["/blue.jpg"].size());
    loader->clearDisk();
    EXPECT_EQ(loader->diskCacheSize(), 0u);
    loader->clearMemory();
    EXPECT_TRUE(loadAndWait(*loader, "/red.png").bitmap);
    EXPECT_EQ(hitsOf("/red.png"), 2) << "after both caches are cleared the server is asked again";
}

// Cleaning on the manual clock: files past the maximum age go, then the least recently written until the rest fits
// the size limit. Nothing outside the folder is touched: links in it are neither followed, counted nor removed, and
// a cache folder that is a link is left alone.
TEST_F(ImageLoaderTest, CleaningDropsExpiredThenOldestFilesAndNeverLeavesTheFolder) {
    auto clock = std::make_shared<base::ManualClock>();
    base::Clock::setCurrent(clock);
    auto loader = makeLoader();
    loader->setMaxCacheAge(100);
    loader->setMaxCacheSize(250);
    const auto folder = loader->cacheFolder();
    std::filesystem::create_directories(folder);
    auto write = [&](const std::filesystem::path& file, std::size_t bytes, double age) {
        std::ofstream(file, std::ios::binary) << std::string(bytes, 'x');
        const auto when = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::duration<double>(clock->now() - age)));
        std::filesystem::last_write_time(file, std::chrono::file_clock::from_sys(when));
    };
    write(folder / "expired", 100, 101);
    write(folder / "oldest", 100, 90);
    write(folder / "middle", 100, 50);
    write(folder / "newest", 100, 10);
    const auto outside = folder.parent_path() / "keep-me";
    write(outside, 1000, 1000);
    std::filesystem::create_symlink(outside, folder / "link");
    EXPECT_EQ(loader->diskCacheSize(), 400u) << "a link counts for nothing";

    bool done = false;
    loader->cleanDisk([&done] { done = base::RunLoop::main().isCurrentThread(); });
    EXPECT_TRUE(waitFor([&] { return done; }));
    EXPECT_FALSE(std::filesystem::exists(folder / "expired"));
    EXPECT_FALSE(std::filesystem::exists(folder / "oldest"));
    EXPECT_TRUE(std::filesystem::exists(folder / "middle"));
    EXPECT_TRUE(std::filesystem::exists(folder / "newest"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link"));
    EXPECT_EQ(loader->diskCacheSize(), 200u);

    // Within age and limit, cleaning keeps everything; clearing removes the cache's files only.
    clock->advance(20);
    done = false;
    loader->cleanDisk([&done] { done = true; });
    EXPECT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(loader->diskCacheSize(), 200u);
    loader->clearDisk();
    EXPECT_EQ(loader->diskCacheSize(), 0u);
    EXPECT_TRUE(std::filesystem::exists(outside));

    // A cache folder that is itself a link is no cache of ours.
    auto elsewhere = folder.parent_path() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    write(elsewhere / "precious", 500, 5000);
    auto linked = std::make_shared<ImageLoader>(folder.parent_path() / "LinkedCache", ImageLoader::kDefaultMemoryLimitBytes);
    std::filesystem::create_directory_symlink(elsewhere, linked->cacheFolder());
    EXPECT_EQ(linked->diskCacheSize(), 0u);
    done = false;
    linked->cleanDisk([&done] { done = true; });
    EXPECT_TRUE(waitFor([&] { return done; }));
    linked->clearDisk();
    EXPECT_TRUE(std::filesystem::exists(elsewhere / "precious"));
    EXPECT_TRUE(std::filesystem::exists(outside));
    base::Clock::setCurrent(nullptr);
}

TEST_F(ImageLoaderTest, DestroyedLoaderCallsNothing) {
    Result result;
    {
        auto loader = makeLoader();
        loader->load(server.url("/red.png"), into(result));
    }
    // Whatever was in flight on the background pool finishes without reaching a completion.
    base::dispatch::waitForBackgroundIdle();
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(result.calls, 0);
}

// The app's shared loader outlives each test and the home its cache folder is in: a reset cancels what it fetches and
// drops what was already on its way, so a picture asked for before it is neither written into the cache folder nor
// handed to its completion, however late its reply comes.
TEST_F(ImageLoaderTest, AResetLoaderDropsWhatWasOnItsWay) {
    auto loader = makeLoader();
    const std::string held = server.url("/held/1.png");
    Result before;
    loader->load(held, into(before));
    base::dispatch::waitForBackgroundIdle();
    base::RunLoop::main().runUntilIdle();
    ASSERT_TRUE(gate.waitForArrivals(1));

    loader->resetForTesting();
    EXPECT_EQ(loader->pendingLoadCount(), 0u);
    EXPECT_EQ(loader->downloadsInFlight(), 0u);
    gate.open();
    {
        std::unique_lock lock(hitsMutex);
        ASSERT_TRUE(left.wait_for(lock, std::chrono::seconds(30), [&] { return inside == 0; }));
    }
    // Asked for once the held reply has gone out, a picture comes as usual; the held one has had its chance.
    EXPECT_TRUE(loadAndWait(*loader, "/green.png").bitmap);
    base::dispatch::waitForBackgroundIdle();
    base::RunLoop::main().runUntilIdle();

    EXPECT_EQ(before.calls, 0);
    EXPECT_FALSE(std::filesystem::exists(loader->cacheFolder() / ImageLoader::cacheFileName(held)));
}

} // namespace

namespace {

struct FileResult {
    int calls = 0;
    std::optional<std::string> file;
    std::optional<HttpError> error;
};


// A caller that only keeps a picture's file gets the bytes as downloaded, fills the disk cache, and is served from
// it the next time; what is no picture (or a page instead of one) is an error, and nothing lands in the cache.
TEST_F(ImageLoaderTest, FileLoadsGiveTheDownloadedBytesWithoutDecodingAndShareTheDiskCache) {
    auto loader = makeLoader();
    auto loadFile = [&](const std::string& path) {
        FileResult result;
        loader->loadFile(server.url(path), [&result](std::optional<std::string> file, std::optional<HttpError> error) {
            ++result.calls;
            result.file = std::move(file);
            result.error = std::move(error);
        });
        EXPECT_EQ(result.calls, 0) << "completions never run inside loadFile()";
        EXPECT_TRUE(waitFor([&] { return result.calls > 0; }));
        return result;
    };
    for (const char* path : {"/red.png", "/blue.jpg"}) {
        const FileResult first = loadFile(path);
        ASSERT_TRUE(first.file) << path;
        EXPECT_EQ(*first.file, pictures[path]);
        EXPECT_EQ(loader->memoryCacheBytes(), 0u) << "nothing decoded";
        const FileResult again = loadFile(path);
        EXPECT_EQ(again.file, first.file);
        EXPECT_EQ(hitsOf(path), 1) << path << " served from the disk cache";
        EXPECT_EQ(loader->downloadsInFlight(), 0u);
    }
    // The file a picture load left in the disk cache serves a file load too.
    EXPECT_TRUE(loadAndWait(*loader, "/green.png").bitmap);
    EXPECT_EQ(loadFile("/green.png").file, pictures["/green.png"]);
    EXPECT_EQ(hitsOf("/green.png"), 1);

    for (const char* path : {"/corrupt.png", "/missing.png"}) {
        const FileResult bad = loadFile(path);
        EXPECT_FALSE(bad.file) << path;
        EXPECT_TRUE(bad.error) << path;
    }
    EXPECT_EQ(loadFile("/corrupt.png").error->kind, HttpError::Kind::Decoding);
    const auto corruptFile = loader->cacheFolder() / ImageLoader::cacheFileName(server.url("/corrupt.png"));
    EXPECT_FALSE(std::filesystem::exists(corruptFile));
}

// A picture larger than pictures ever are fails as such, whether it says so first or never ends, and the download
// stops near the cap rather than at the limit of every other reply; nothing of it is kept.
TEST_F(ImageLoaderTest, APictureOverTheCapFailsWithoutBeingReadToTheEnd) {
    auto loader = makeLoader();
    for (const char* path : {"/huge.png", "/endless.png"}) {
        SCOPED_TRACE(path);
        sentPictureBytes = 0;
        const Result result = loadAndWait(*loader, path);
        EXPECT_FALSE(result.bitmap);
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->kind, HttpError::Kind::Transport);
        EXPECT_NE(result.error->message.find("larger than " + std::to_string(10u * 1024 * 1024) + " bytes"),
                  std::string::npos)
            << result.error->message;
        EXPECT_EQ(loader->downloadsInFlight(), 0u);
    }
    // What the server managed to send of the endless one: the cap and what the connection buffered, far from the
    // 64 MB every other data reply may reach.
    EXPECT_LT(sentPictureBytes.load(), 32u * 1024 * 1024);
    bool fileFailed = false;
    loader->loadFile(server.url("/endless.png"), [&](std::optional<std::string> file, std::optional<HttpError> error) {
        fileFailed = !file && error && error->kind == HttpError::Kind::Transport;
    });
    ASSERT_TRUE(waitFor([&] { return fileFailed; }));
    EXPECT_EQ(loader->memoryCacheBytes(), 0u);
    EXPECT_EQ(loader->diskCacheSize(), 0u);
}

// However many pictures a screen asks for, only a few download at once; the others wait their turn and all come.
TEST_F(ImageLoaderTest, AtMostAFewPicturesDownloadAtOnceAndTheRestWait) {
    constexpr std::size_t kBound = 4;
    constexpr int kPictures = 10;
    auto loader = makeLoader();
    std::vector<Result> results(kPictures);
    for (int i = 0; i < kPictures; ++i) {
        loader->load(server.url("/held/" + std::to_string(i) + ".png"), into(results[i]));
    }
    // Every load looks in the disk cache and then asks for its download.
    base::dispatch::waitForBackgroundIdle();
    base::RunLoop::main().runUntilIdle();
    ASSERT_TRUE(gate.waitForArrivals(static_cast<int>(kBound)));
    EXPECT_EQ(loader->downloadsInFlight(), kBound);
    EXPECT_EQ(loader->downloadsWaiting(), kPictures - kBound);
    EXPECT_EQ(net::HttpTask::inFlightCount(), kBound);
    EXPECT_EQ(loader->pendingLoadCount(), static_cast<std::size_t>(kPictures)) << "waiting pictures are on their way";

    gate.open();
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(results.begin(), results.end(), [](const Result& r) { return r.calls > 0; });
    }));
    for (const Result& result : results) EXPECT_TRUE(result.bitmap);
    std::lock_guard lock(hitsMutex);
    EXPECT_EQ(maxInside, static_cast<int>(kBound));
}

} // namespace
