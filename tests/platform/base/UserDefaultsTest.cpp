#include "platform/base/UserDefaults.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <vector>
#include <nlohmann/json.hpp>

#include "platform/base/AtomicFile.h"
#include "platform/base/Coder.h"
#include "platform/base/Sandbox.h"
#include "platform/testing/TemporaryHome.h"

namespace {

namespace fs = std::filesystem;
using base::Json;
using base::UserDefaults;

class UserDefaultsTest : public ::testing::Test {
protected:
    UserDefaults& defaults() { return UserDefaults::standard(); }
    // What a fresh start of the app would read.
    void reload() { defaults().resetForTesting(); }
    std::optional<Json> fileContents() { return base::Coder::unarchiveValueFromFile(defaults().filePath()); }

    testing::TemporaryHome home_;
};

TEST_F(UserDefaultsTest, KeepsOnePreferencesFileNamedAfterTheApp) {
    EXPECT_EQ(defaults().filePath(), base::sandbox::preferences() / "com.kelvora.app.plist");
    EXPECT_FALSE(fs::exists(defaults().filePath())) << "nothing is written before the first change";
}

TEST_F(UserDefaultsTest, EveryChangeIsWrittenThroughAsABinaryPropertyList) {
    defaults().setString("1", "firstLaunch");
    const auto bytes = base::AtomicFile::read(defaults().filePath());
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->substr(0, 8), "bplist00");
    EXPECT_EQ(fileContents(), Json({{"firstLaunch", "1"}}));

    defaults().setInteger(3000000000LL, "big");
    EXPECT_EQ(fileContents(), Json({{"firstLaunch", "1"}, {"big", 3000000000LL}}));
    defaults().removeObjectForKey("firstLaunch");
    EXPECT_EQ(fileContents(), Json({{"big", 3000000000LL}}));
}

TEST_F(UserDefaultsTest, EveryKindOfValueSurvivesAReload) {
    const Json history = {"镜框", "sunglasses", "🕶"};
    const Json settings = {{"volume", 0.5}, {"tags", {1, 2}}, {"nested", {{"on", true}}}};
    defaults().setString("眼镜", "text");
    defaults().setInteger(-9'000'000'000LL, "integer");
    defaults().setDouble(-2.75, "double");
    defaults().setBool(true, "flag");
    defaults().setData(std::string("\x00\xff\x10", 3), "bytes");
    defaults().setObject(history, "kHistoryList");
    defaults().setObject(settings, "settings");

    reload();
    EXPECT_EQ(defaults().stringForKey("text"), "眼镜");
    EXPECT_EQ(defaults().integerForKey("integer"), -9'000'000'000LL);
    EXPECT_EQ(defaults().doubleForKey("double"), -2.75);
    EXPECT_TRUE(defaults().boolForKey("flag"));
    EXPECT_EQ(defaults().dataForKey("bytes"), std::string("\x00\xff\x10", 3));
    EXPECT_EQ(defaults().arrayForKey("kHistoryList"), history);
    EXPECT_EQ(defaults().dictionaryForKey("settings"), settings);
    EXPECT_EQ(defaults().objectForKey("flag"), Json(true));
    EXPECT_EQ(defaults().dictionaryRepresentation().size(), 7u);
}

TEST_F(UserDefaultsTest, TypedGettersUseThePlatformReadings) {
    const struct {
        Json stored;
        long long integer;
        bool flag;
        double number;
        std::optional<std::string> text;
    } cases[] = {
        {"12", 12, true, 12.0, "12"},
        {" -12.9abc", -12, true, -12.9, " -12.9abc"},
        {"YES", 0, true, 0.0, "YES"},
        {"true", 0, true, 0.0, "true"},
        {"no", 0, false, 0.0, "no"},
        {"0", 0, false, 0.0, "0"},
        {12.5, 12, true, 12.5, "12.5"},
        {10, 10, true, 10.0, "10"},
        {true, 1, true, 1.0, "1"},
        {false, 0, false, 0.0, "0"},
        {Json::array({1}), 0, false, 0.0, std::nullopt},
        {Json::object({{"a", 1}}), 0, false, 0.0, std::nullopt},
        {Json::binary({1, 2}), 0, false, 0.0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.is_binary() ? "bytes" : c.stored.dump());
        defaults().setObject(c.stored, "key");
        EXPECT_EQ(defaults().integerForKey("key"), c.integer);
        EXPECT_EQ(defaults().boolForKey("key"), c.flag);
        EXPECT_DOUBLE_EQ(defaults().doubleForKey("key"), c.number);
        EXPECT_EQ(defaults().stringForKey("key"), c.text);
    }
}

TEST_F(UserDefaultsTest, MissingKeysGiveEmptyValuesAndNullRemoves) {
    EXPECT_FALSE(defaults().objectForKey("missing").has_value());
    EXPECT_FALSE(defaults().stringForKey("missing").has_value());
    EXPECT_EQ(defaults().integerForKey("missing"), 0);
    EXPECT_FALSE(defaults().boolForKey("missing"));
    EXPECT_FALSE(defaults().arrayForKey("missing").has_value());

    defaults().setString("abc", "token");
    defaults().setObject(nullptr, "token");
    reload();
    EXPECT_FALSE(defaults().objectForKey("token").has_value());
}

TEST_F(UserDefaultsTest, UnreadableFileReadsAsEmptyAndIsKeptUntilTheFirstChange) {
    const fs::path path = defaults().filePath();
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"garbage", "not a property list at all"},
        {"truncated", base::Coder::archivedValueData({{"a", "long enough text"}, {"b", 1}}).substr(0, 30)},
        {"wrong top level", base::Coder::archivedValueData(Json::array({"a", "b"}))},
        {"empty", ""},
        // {"éU+0000x": 1}: libplist aborts when it hands out this key.
        {"key with U+0000", std::string("bplist00\xD1\x01\x02\x63\x00\xE9\x00\x00\x00\x78\x10\x01\x08\x0B\x12", 23) +
                                std::string(6, '\0') + "\x01\x01" + std::string(7, '\0') + "\x03" +
                                std::string(15, '\0') + "\x14"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(base::AtomicFile::write(path, c.bytes));
        reload();
        EXPECT_TRUE(defaults().dictionaryRepresentation().empty());
        EXPECT_TRUE(defaults().synchronize());
        EXPECT_EQ(base::AtomicFile::read(path), c.bytes) << "reading never rewrites the file";

        defaults().setBool(true, "repaired");
        EXPECT_EQ(fileContents(), Json({{"repaired", true}}));
    }
}

TEST_F(UserDefaultsTest, FailedWriteIsRetriedBySynchronize) {
    const fs::path path = defaults().filePath();
    fs::create_directories(path / "blocker"); // a folder where the file should be
    defaults().setString("v1", "key");
    EXPECT_EQ(defaults().stringForKey("key"), "v1") << "the value is kept in memory";
    EXPECT_FALSE(defaults().synchronize());

    fs::remove_all(path);
    EXPECT_TRUE(defaults().synchronize());
    reload();
    EXPECT_EQ(defaults().stringForKey("key"), "v1");
}

TEST_F(UserDefaultsTest, ChangesFromSeveralThreadsAreAllKept) {
    constexpr int kThreads = 4;
    constexpr int kKeysEach = 10;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < kKeysEach; ++i) {
                defaults().setInteger(t * 100 + i, "key-" + std::to_string(t) + "-" + std::to_string(i));
                (void)defaults().integerForKey("key-0-0");
            }
        });
    }
    for (auto& thread : threads) thread.join();
    reload();
    const Json stored = defaults().dictionaryRepresentation();
    ASSERT_EQ(stored.size(), static_cast<std::size_t>(kThreads * kKeysEach));
    EXPECT_EQ(defaults().integerForKey("key-3-9"), 309);
}

TEST_F(UserDefaultsTest, EachTemporaryHomeHasItsOwnDefaults) {
    defaults().setString("outer", "who");
    {
        testing::TemporaryHome inner;
        EXPECT_FALSE(defaults().objectForKey("who").has_value());
        defaults().setString("inner", "who");
    }
    EXPECT_EQ(defaults().stringForKey("who"), "outer");
}

} // namespace
