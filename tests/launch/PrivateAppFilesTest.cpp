// What the app writes into its home beside the chat — the member's record and the settings at start, the object
// store at exit, the captcha picture, the network cache, the local database, a picture saved to the photo library,
// a movie taken with the camera, a voice being recorded — is private: every folder 0700 and every file 0600,
// whatever the process's umask. Neither the local database nor the chat's store is opened through a link.

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "app/api/KvrApi.h"
#include "app/kit/DBdatebase.h"
#include "app/kit/FileCache.h"
#include "app/kit/FileManager.h"
#include "app/launch/KVRObjectStore.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Sandbox.h"
#include "platform/media/AudioDevices.h"
#include "platform/media/AudioRecorder.h"
#include "platform/media/ImagePicker.h"
#include "platform/sdk/im/SqliteConnection.h"
#include "platform/testing/OpenUmask.h"
#include "platform/testing/PrivateModes.h"
#include "platform/ui/Image.h"
#include "tests/PlantedFiles.h"
#include "tests/launch/LaunchTestSupport.h"

namespace {

namespace fs = std::filesystem;

// The test's own inputs live here, apart from what the app writes.
constexpr const char* kTestInputs = "test-inputs";

// While it lives, the first time SQLite looks up a database file named `name`, a link to `target` takes the file's
// place: what someone may do between the app's own look at a store's file and SQLite's opening of it. SQLite's
// default file system stays as it is but for that look-up.
class LinkAtSqliteOpen {
public:
    LinkAtSqliteOpen(std::string name, fs::path target) : name_(std::move(name)), target_(std::move(target)) {
        real_ = sqlite3_vfs_find(nullptr);
        shim_ = *real_;
        shim_.zName = "link-at-open";
        shim_.xFullPathname = &fullPathname;
        active_ = this;
        sqlite3_vfs_register(&shim_, 1);
    }
    ~LinkAtSqliteOpen() {
        sqlite3_vfs_unregister(&shim_);
        active_ = nullptr;
    }
    LinkAtSqliteOpen(const LinkAtSqliteOpen&) = delete;
    LinkAtSqliteOpen& operator=(const LinkAtSqliteOpen&) = delete;

    bool placed() const { return placed_; }

private:
    static int fullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
        LinkAtSqliteOpen& self = *active_;
        const fs::path file(name);
        if (!self.placed_ && file.filename() == self.name_) {
            std::error_code ignored;
            fs::remove(file, ignored);
            self.placed_ = ::symlink(self.target_.c_str(), file.c_str()) == 0;
        }
        return self.real_->xFullPathname(self.real_, name, size, out);
    }

    static inline LinkAtSqliteOpen* active_ = nullptr;
    const std::string name_;
    const fs::path target_;
    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs shim_{};
    bool placed_ = false;
};

class PrivateAppFilesTest : public launchtest::LaunchTest {
protected:
    void TearDown() override {
        DBdatebase::resetForTesting();
        media::AudioDevices::resetForTesting();
        launchtest::LaunchTest::TearDown();
    }

    // Cleared before the fixture launches anything, so that nothing the app writes escapes the check.
    testing::OpenUmask openUmask_;
};

TEST_F(PrivateAppFilesTest, EverythingTheAppWritesInItsHomeIsPrivate) {
    const fs::path inputs = driver.home().path() / kTestInputs;
    fs::create_directory(inputs);
    ASSERT_TRUE(TTCacheUtil::writeObject(launchtest::storedUser("tok-A", true), AppDelegate::kUserFileName));
    server().replyJson(KVRUserRestore::kDetailPath, launchtest::userData(7001, "tok-A"));
    launch();
    ASSERT_TRUE(awaitRestoreAnswer());

    // The captcha, downloaded into the documents folder under the app's own name.
    const auto png = ui::Image::solid(ui::Color::green(), {3, 2})->pngData();
    ASSERT_TRUE(png);
    auto captcha = testing::ShopServer::raw(*png, "image/png");
    captcha.headers.emplace_back("Content-Disposition", "attachment; filename=\"code.png\"");
    server().reply("app/getVerifyCode", captcha);
    bool fetched = false;
    KvrApi::sharedKvrApi().getVerifyCodeCallback([&](std::shared_ptr<ui::Image> image, std::optional<KvrError>) {
        fetched = image != nullptr;
    });
    ASSERT_TRUE(driver.runUntil([&] { return fetched; }));

    // The network cache, a text file, the local database.
    FileCache::resetForTesting();
    ASSERT_TRUE(FileCache::sharedFileCache().p_saveCache({{"list", {1, 2}}}, "mall_list_1"));
    ASSERT_TRUE(FileManager::writeStringToFile("收货地址", "notes", base::sandbox::documents()));
    DBdatebase::resetForTesting();
    ASSERT_TRUE(DBdatebase::shareLocationDb().execSql("CREATE TABLE person (name TEXT)"));
    ASSERT_TRUE(DBdatebase::shareLocationDb().execSql("INSERT INTO person VALUES ('林晓月')"));

    // A picture saved to the photo library, a movie handed over by the camera (its source readable by all).
    ASSERT_TRUE(media::ImagePicker::saveImageToPhotosAlbum(*ui::Image::solid(ui::Color::red(), {4, 4})));
    const fs::path movie = inputs / "recorded.mov";
    ASSERT_TRUE(base::AtomicFile::write(movie, "not really a movie"));
    ::chmod(movie.c_str(), 0644);
    auto camera = media::ImagePicker::create();
    camera->setSourceType(media::ImagePickerSourceType::Camera);
    camera->setMediaTypes({media::kMediaTypeImage, media::kMediaTypeMovie});
    ASSERT_TRUE(camera->pickMovie(movie));

    // A voice being recorded: its file exists from the start.
    media::AudioRecordSettings voice;
    voice.sampleRate = 8000;
    voice.channels = 1;
    auto recorder = media::AudioRecorder::create(base::sandbox::tmp() / "voice.wav", voice);
    ASSERT_TRUE(recorder);

    // The object store is made at exit.
    driver.application().terminate();
    ASSERT_TRUE(fs::exists(KVRObjectStore::storeURL()));

    std::set<std::string> seen;
    const auto wrong = testing::entriesNotPrivate(driver.home().path(), {kTestInputs}, &seen);
    EXPECT_TRUE(wrong.empty()) << testing::PrintToString(wrong);
    auto seenLike = [&](const std::string& start, const std::string& end) {
        return std::any_of(seen.begin(), seen.end(),
                           [&](const std::string& name) { return name.starts_with(start) && name.ends_with(end); });
    };
    const std::pair<const char*, const char*> expected[] = {
        {"Documents/com.kelvora.user.plist", ""}, {"Documents/getVerifyCode", ""},
        {"Documents/Kelvora.sqlite", ""},        {"Documents/personinfo.sqlites", ""},
        {"Documents/notes.txt", ""},             {"Library/Caches/MyNetworkCache/mall_list_1.txt", ""},
        {"Library/Preferences/", ".plist"},      {"Media/PhotoLibrary/IMG_0001.png", ""},
        {"tmp/capture-", ".MOV"},                {"tmp/voice.wav", ""},
    };
    for (const auto& [start, end] : expected) {
        EXPECT_TRUE(seenLike(start, end)) << start << "…" << end << " in " << testing::PrintToString(seen);
    }
}

// A link may take a store's place after the app has looked at the file and before SQLite opens it. Neither the local
// database nor the chat's store is opened through it: the open fails, and nothing outside the home is made or
// written.
TEST_F(PrivateAppFilesTest, NoStoreIsOpenedThroughALinkPutInItsPlaceAsSqliteOpensIt) {
    const struct {
        const char* store;
        fs::path file;
        std::function<bool(const fs::path&)> openAndWrite;
    } stores[] = {
        {"the local database", base::sandbox::documents() / DBdatebase::kFileName,
         [](const fs::path&) {
             DBdatebase::resetForTesting();
             return DBdatebase::shareLocationDb().execSql("CREATE TABLE person (name TEXT)");
         }},
        {"the chat's store", driver.home().path() / "Library" / "kelvora_chat" / "member" / "messages.sqlite",
         [](const fs::path& file) {
             std::string error;
             const auto store = sdk::im::SqliteConnection::open(file, error);
             return store && store->execute("CREATE TABLE message (body TEXT)");
         }},
    };
    for (const auto& store : stores) {
        SCOPED_TRACE(store.store);
        testing::OutsideFolder outside;
        fs::create_directories(store.file.parent_path());
        {
            const LinkAtSqliteOpen link(store.file.filename(), outside.nothing());
            EXPECT_FALSE(store.openAndWrite(store.file)) << "opened through the link";
            EXPECT_TRUE(link.placed()) << "SQLite never looked the file up";
            DBdatebase::resetForTesting();
        }
        EXPECT_TRUE(outside.untouched()) << "SQLite made or wrote a file outside the home";
    }
}

} // namespace
