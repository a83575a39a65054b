// The kelvora program run with --script against the demo shop on loopback, as a developer or CI runs it: passing
// and failing scripts, a script with a mistake (nothing starts), and the example of docs/scripting.md.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/Bitmap.h"
#include "tests/tools/DemoShopFixture.h"
#include "tests/tools/KelvoraProgramRun.h"
#include "KelvoraSourceDir.h"

namespace {

namespace fs = std::filesystem;
using demoshop::ProgramRun;

std::string readAll(const fs::path& file) { return demoshop::readWholeFile(file); }

class ScriptedAppRunTest : public demoshop::DemoShopFixture {
protected:
    void SetUp() override {
        DemoShopFixture::SetUp();
        folder = fs::temp_directory_path() /
                 ("kelvora-scripted-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder / "home");
    }
    void TearDown() override {
        fs::remove_all(folder);
        DemoShopFixture::TearDown();
    }

    fs::path writeScript(const std::string& name, const std::string& text) {
        std::ofstream(folder / name, std::ios::binary) << text;
        return folder / name;
    }

    // Runs kelvora headless in `folder` with its own home, against this test's demo shop.
    ProgramRun runKelvora(const fs::path& script) {
        demoshop::KelvoraRunOptions options;
        options.program = KELVORA_PROGRAM;
        options.home = folder / "home";
        options.apiBaseUrl = server->baseUrl();
        options.workFolder = folder;
        options.logFolder = folder;
        options.arguments = {"--script", script.string()};
        return demoshop::runKelvoraProgram(options);
    }

    fs::path folder;
};

TEST_F(ScriptedAppRunTest, APassingScriptEndsWithZeroAfterWalkingTheTabs) {
    const auto script = writeScript("tabs.kvs", R"(# the first launch shows the guide
swipe left
swipe left
tap goBtn
wait-gone goBtn
tab 1
expect 商城
tab 2
expect 购物车
screenshot shots/cart.png
tab 3
expect 我的
)");
    const ProgramRun run = runKelvora(script);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.out;
    const auto picture = base::Bitmap::decode(readAll(folder / "shots" / "cart.png"));
    ASSERT_TRUE(picture) << run.err;
    EXPECT_EQ(picture->width(), 750);
    EXPECT_EQ(picture->height(), 1334);
    EXPECT_FALSE(server->requestsTo("user/detail").empty()) << "the app ran against the demo shop";
    EXPECT_EQ(server->badSignatureCount(), 0u);
}

TEST_F(ScriptedAppRunTest, TheMineTourSignsInAndWalksTheAddressBookAndTheVouchers) {
    const ProgramRun run = runKelvora(fs::path(KELVORA_SOURCE_DIR) / "docs" / "mine-tour.kvs");
    EXPECT_EQ(run.exitCode, 0) << run.err << run.out;
    for (const char* shot : {"mine", "address-book", "address-region", "mine-signed-in", "vouchers-redeemed"}) {
        EXPECT_TRUE(base::Bitmap::decode(readAll(folder / "shots" / (std::string(shot) + ".png")))) << shot;
    }
    EXPECT_FALSE(server->requestsTo("order/order_count").empty());
    EXPECT_FALSE(server->requestsTo("address/list").empty());
    auto redeem = server->lastRequest("promotion_code/exchange");
    ASSERT_TRUE(redeem);
    EXPECT_EQ(redeem->field("promotion_code"), "KVGIFT30");
    EXPECT_EQ(server->badSignatureCount(), 0u);
}

TEST_F(ScriptedAppRunTest, TheOrdersTourOpensTheNoticedOrderAndFollowsItsParcel) {
    const ProgramRun run = runKelvora(fs::path(KELVORA_SOURCE_DIR) / "docs" / "orders-tour.kvs");
    EXPECT_EQ(run.exitCode, 0) << run.err << run.out;
    for (const char* shot : {"orders", "waiting-for-receipt", "order-detail", "parcel-tracking"}) {
        EXPECT_TRUE(base::Bitmap::decode(readAll(folder / "shots" / (std::string(shot) + ".png")))) << shot;
    }
    EXPECT_FALSE(server->requestsTo("order/list").empty());
    // The shipped order the notice named (by its id, 3004) is the one whose detail and parcel were shown.
    const std::string shipped = memberOrderNo(3004);
    auto detail = server->lastRequest("order/detail");
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->field("order_no"), shipped);
    auto parcel = server->lastRequest("logistic/logistic_list");
    ASSERT_TRUE(parcel);
    EXPECT_EQ(parcel->field("order_no"), shipped);
    EXPECT_EQ(server->badSignatureCount(), 0u);
}

TEST_F(ScriptedAppRunTest, AFailingStepEndsWithOneNamingTheLineTheStepAndWhatWasShown) {
    // The guide covers the tabs on a first launch: the tap lands on it.
    const ProgramRun covered = runKelvora(writeScript("covered.kvs", "tab 1\n"));
    EXPECT_EQ(covered.exitCode, 1) << covered.err;
    EXPECT_NE(covered.err.find("covered.kvs:1: step failed: tab 1"), std::string::npos) << covered.err;
    EXPECT_NE(covered.err.find("landed on"), std::string::npos) << covered.err;

    // Past the guide (a later launch in the same home shows the launch advertisement for a few seconds), the step
    // that fails is the expectation.
    ASSERT_EQ(runKelvora(writeScript("pass-guide.kvs", "swipe left\nswipe left\ntap goBtn\n")).exitCode, 0);
    const ProgramRun run =
        runKelvora(writeScript("fail.kvs", "wait-gone jumpBtn\ntab 1\n\nexpect \"不存在的 商品\"\ntab 2\n"));
    EXPECT_EQ(run.exitCode, 1) << run.err << run.out;
    EXPECT_NE(run.err.find("fail.kvs:4: step failed: expect \"不存在的 商品\""), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\"不存在的 商品\" is not on screen"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("visible texts:"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\"商城\""), std::string::npos) << run.err;
}

TEST_F(ScriptedAppRunTest, AScriptWithAMistakeStopsBeforeTheAppStarts) {
    const ProgramRun bad = runKelvora(writeScript("bad.kvs", "tab 1\n# fine so far\ntap \"unclosed\n"));
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("bad.kvs:3: a quote is not closed"), std::string::npos) << bad.err;

    const ProgramRun missing = runKelvora(folder / "missing.kvs");
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("missing.kvs: cannot be read"), std::string::npos) << missing.err;
    EXPECT_EQ(server->requestCount(), 0u) << "nothing was launched";
}

TEST_F(ScriptedAppRunTest, TheDocumentedExampleWalksTodaysScreensAndWritesItsScreenshots) {
    const fs::path example = fs::path(KELVORA_SOURCE_DIR) / "docs" / "tour.kvs";
    const std::string text = readAll(example);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(readAll(fs::path(KELVORA_SOURCE_DIR) / "docs" / "scripting.md").find(text), std::string::npos)
        << "docs/scripting.md shows docs/tour.kvs as it is";

    const ProgramRun run = runKelvora(example);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.out;
    std::size_t pictures = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("screenshot ")) continue;
        const std::string path = line.substr(11, line.find(' ', 11) - 11);
        EXPECT_TRUE(base::Bitmap::decode(readAll(folder / path))) << path;
        ++pictures;
    }
    EXPECT_GE(pictures, 5u);
    EXPECT_EQ(server->badSignatureCount(), 0u);
}

} // namespace
