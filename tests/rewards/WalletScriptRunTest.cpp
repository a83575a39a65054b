// The reward screens walked by the kelvora program itself (--script, headless, a fresh home) against the demo shop
// on loopback: the scripts of tests/rewards/scripts. Their screenshots stay in scripts-output/<script>/ of this
// build folder (or $KELVORA_RENDER_OUT/<script>/).

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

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

    static fs::path output(const std::string& script) {
        const char* out = std::getenv("KELVORA_RENDER_OUT");
        return (out && *out ? fs::path(out) : fs::path(KELVORA_WALLET_SCRIPT_OUTPUT)) / script;
    }

    // Runs tests/rewards/scripts/<script>.kvs, the shop drawing `captchas` on its next captcha pictures.
    demoshop::ProgramRun runScript(const std::string& script, std::vector<std::string> captchas) {
        shop->wallet().setCaptchaCodes(std::move(captchas));
        fs::remove_all(output(script));
        demoshop::KelvoraRunOptions options;
        options.program = KELVORA_PROGRAM;
        options.home = home;
        options.apiBaseUrl = server->baseUrl();
        options.workFolder = output(script);
        options.logFolder = output(script);
        options.arguments = {"--script",
                             (fs::path(KELVORA_SOURCE_DIR) / "tests/rewards/scripts" / (script + ".kvs")).string()};
        return demoshop::runKelvoraProgram(options);
    }

    static void expectScreenshots(const std::string& name, std::initializer_list<const char*> shots) {
        demoshop::expectScreenshots(output(name), shots);
    }

    fs::path home;
};

TEST_F(WalletScriptRunTest, MineToTheWalletSignInExtractionAndHistory) {
    const auto run = runScript("traffic-wallet", {"2468", "3690"});
    ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);

    // What the shop was told: one sign-in, the wrong code, a second picture and then one extraction of 30 MB to the
    // member's number with that picture's code.
    EXPECT_EQ(server->requestsTo("version_three/check").size(), 1u);
    EXPECT_EQ(server->requestsTo("app/getVerifyCode").size(), 2u);
    const auto extractions = server->requestsTo("flow/extract");
    ASSERT_EQ(extractions.size(), 2u);
    EXPECT_EQ(extractions[0].field("code_verificate"), "0000");
    EXPECT_EQ(extractions[1].field("code_verificate"), "3690");
    EXPECT_EQ(extractions[1].field("extract_amount"), "30");
    EXPECT_EQ(extractions[1].field("phone_nu"), DemoSignIn::kDemoMobile);
    // The whole history came from one request, however far it was scrolled.
    const auto history = server->requestsTo("version_three/flow_detail");
    ASSERT_EQ(history.size(), 1u);
    EXPECT_FALSE(history[0].field("page_index"));
    expectScreenshots("traffic-wallet", {"reward-popup", "wallet", "signed-in", "captcha", "wrong-code", "extracted",
                                         "history", "history-end"});
}

TEST_F(WalletScriptRunTest, InvitationCodeSharesAndTheRewardPages) {
    const auto run = runScript("invitation-and-pages", {"1357"});
    ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);

    const auto redemptions = server->requestsTo("flow/invitation_code/input/get");
    ASSERT_EQ(redemptions.size(), 1u);
    EXPECT_EQ(redemptions[0].field("code_invite"), DemoWallet::kMemberInvitationCode);
    EXPECT_EQ(redemptions[0].field("code_verificate"), "1357");
    // The member whose code it was earned as much as the new member.
    EXPECT_EQ(dataOf("version_three/my_wallet", {{"access_token", DemoSignIn::kMemberToken}})["flow"],
              DemoWallet::kNewMemberFlow + DemoWallet::kInvitationFlow);
    EXPECT_EQ(server->requestsTo("version_three/check").size(), 0u) << "the wallet opened from the success screen";
    expectScreenshots("invitation-and-pages", {"invitation", "invitation-captcha", "invitation-success",
                                               "invitation-share", "wallet-task-share", "how-to", "share-for-gift"});
}

} // namespace
