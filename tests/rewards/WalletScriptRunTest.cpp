// The traffic wallet walked by the kelvora program itself (--script, headless, a fresh home) against the demo shop
// on loopback: tests/rewards/scripts/traffic-wallet.kvs. Its screenshots stay in scripts-output/ of this build
// folder (or $KELVORA_RENDER_OUT/traffic-wallet/).

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/base/Bitmap.h"
#include "tests/tools/DemoShopFixture.h"
#include "tests/tools/KelvoraProgramRun.h"
#include "tools/shop-server/DemoSignIn.h"
#include "tools/shop-server/DemoWallet.h"
#include "KelvoraSourceDir.h"

namespace {

namespace fs = std::filesystem;

class WalletScriptRunTest : public demoshop::DemoShopFixture {
protected:
    void SetUp() override {
        DemoShopFixture::SetUp();
        home = fs::temp_directory_path() / ("kelvora-wallet-" + std::to_string(::getpid()));
        fs::remove_all(home);
        fs::create_directories(home);
    }
    void TearDown() override {
        fs::remove_all(home);
        DemoShopFixture::TearDown();
    }

    static fs::path output() {
        const char* out = std::getenv("KELVORA_RENDER_OUT");
        return (out && *out ? fs::path(out) : fs::path(KELVORA_WALLET_SCRIPT_OUTPUT)) / "traffic-wallet";
    }

    fs::path home;
};

TEST_F(WalletScriptRunTest, MineToTheWalletSignInExtractionAndHistory) {
    shop->wallet().setCaptchaCodes({"2468"});
    fs::remove_all(output());
    demoshop::KelvoraRunOptions options;
    options.program = KELVORA_PROGRAM;
    options.home = home;
    options.apiBaseUrl = server->baseUrl();
    options.workFolder = output();
    options.logFolder = output();
    options.arguments = {"--script",
                         (fs::path(KELVORA_SOURCE_DIR) / "tests/rewards/scripts/traffic-wallet.kvs").string()};
    const auto run = demoshop::runKelvoraProgram(options);
    ASSERT_EQ(run.exitCode, 0) << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);

    // What the shop was told: one sign-in, the wrong code and then one extraction of 30 MB to the member's number.
    EXPECT_EQ(server->requestsTo("version_three/check").size(), 1u);
    const auto extractions = server->requestsTo("flow/extract");
    ASSERT_EQ(extractions.size(), 2u);
    EXPECT_EQ(extractions[0].field("code_verificate"), "0000");
    EXPECT_EQ(extractions[1].field("code_verificate"), "2468");
    EXPECT_EQ(extractions[1].field("extract_amount"), "30");
    EXPECT_EQ(extractions[1].field("phone_nu"), DemoSignIn::kDemoMobile);
    const auto pages = server->requestsTo("version_three/flow_detail");
    ASSERT_GE(pages.size(), 2u);
    EXPECT_EQ(pages.back().field("page_index"), "2");

    for (const char* shot :
         {"reward-popup", "wallet", "signed-in", "captcha", "wrong-code", "extracted", "history", "history-page-2"}) {
        const auto picture = base::Bitmap::decode(demoshop::readWholeFile(output() / (std::string(shot) + ".png")));
        ASSERT_TRUE(picture) << shot;
        EXPECT_EQ(picture->width(), 750) << shot;
    }
}

} // namespace
