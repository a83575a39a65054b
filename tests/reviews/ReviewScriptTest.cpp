// Mine → 待评价 and Mine → 退换/售后 walked by the kelvora program itself: each script of tests/reviews/scripts runs
// headless, in a fresh home, against the demo shop on loopback; the test then checks what the shop was told and that
// the screenshots were written (into output/<script>/ of the build folder, or $KELVORA_RENDER_OUT/<script>/).

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>

#include "tests/reviews/ReviewDemoFixture.h"
#include "tests/tools/KelvoraProgramRun.h"

namespace {

namespace fs = std::filesystem;

// Walks each script in its own process. The base fixture supplies the demo shop as `server` and an
// HTTP `client` for it. A test runs one script by name, requires exit code 0, reads back the
// requests the shop recorded, and finally looks for the pictures.
class ReviewScriptTest : public reviewtest::ReviewDemoFixture {
protected:
    void SetUp() override {
        reviewtest::ReviewDemoFixture::SetUp();
        // Process id plus test name keeps the homes of tests running side by side apart. The
        // folder is still emptied first, because process ids come round again and a leftover home
        // would start the program with old state.
        home = fs::temp_directory_path() / ("kelvora-reviews-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(home);
        fs::create_directories(home);
    }
    void TearDown() override {
        fs::remove_all(home);
        reviewtest::ReviewDemoFixture::TearDown();
    }

    // A variable that is set but empty counts as unset; an empty path would put the pictures
    // relative to the current directory.
    static fs::path outputRoot() {
        const char* out = std::getenv("KELVORA_RENDER_OUT");
        return out && *out ? fs::path(out) : fs::path(KELVORA_REVIEWS_OUTPUT);
    }

    // `name` serves twice: as the script's file name without `.kvs`, and as the folder under
    // outputRoot() that takes both the pictures and the logs. expectScreenshots() must be given
    // the same name to look in the same place.
    demoshop::ProgramRun runScript(const std::string& name) {
        const fs::path output = outputRoot() / name;
        // Pictures of an earlier run go first; otherwise expectScreenshots() could pass on files
        // this run never wrote.
        fs::remove_all(output);
        demoshop::KelvoraRunOptions options;
        options.program = KELVORA_PROGRAM;
        options.home = home;
        options.apiBaseUrl = server->baseUrl();
        options.workFolder = output;
        options.logFolder = output;
        options.arguments = {"--script",
                             (fs::path(KELVORA_SOURCE_DIR) / "tests" / "reviews" / "scripts" / (name + ".kvs")).string()};
        return demoshop::runKelvoraProgram(options);
    }

    static void expectScreenshots(const std::string& name, std::initializer_list<const char*> shots) {
        demoshop::expectScreenshots(outputRoot() / name, shots);
    }

    fs::path home;
};

TEST_F(ReviewScriptTest, AReviewWithTwoPhotosFromTheMineTab) {
    const auto run = runScript("review-with-photos");
    // Stops here on a failed script, with the script's own failure as the message, since the
    // checks below would only report its consequences.
    ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);
    const auto uploaded = server->requestsTo("optometry/image/upload");
    ASSERT_EQ(uploaded.size(), 2u);
    const auto posts = server->requestsTo("comment/add");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].field("comment_content"), "镜框很轻，戴一整天也不累");
    EXPECT_EQ(posts[0].field("comment_star"), "4") << "the fourth star was tapped";
    // Parsing with exceptions off turns a missing or malformed field into a discarded value, so
    // the is_array() check fails the test instead of an exception ending it.
    const auto urls = base::Json::parse(posts[0].field("image_urls").value_or(""), nullptr, false);
    ASSERT_TRUE(urls.is_array());
    EXPECT_EQ(urls.size(), 2u);
    for (const auto& url : urls) {
        // The review's photos are the pictures the shop keeps and serves back.
        const std::string address = url.is_string() ? url.get<std::string>() : std::string();
        // The next line cuts rootUrl() off the front to get a path for `client`, so the prefix has
        // to be there. An entry that is no string has become empty text and fails here as well.
        ASSERT_TRUE(address.starts_with(server->rootUrl())) << address;
        EXPECT_EQ(client->Get(address.substr(server->rootUrl().size()))->status, 200) << address;
    }
    expectScreenshots("review-with-photos",
                      {"centre", "form-typing", "picker", "form", "centre-after", "reviewed", "review"});
}

TEST_F(ReviewScriptTest, AnApplicationItsProgressAndTheWaybillFromTheMineTab) {
    const auto run = runScript("after-sales");
    ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);
    const auto applications = server->requestsTo("afterSales/allpy");
    ASSERT_EQ(applications.size(), 1u);
    EXPECT_EQ(applications[0].field("desc"), "镜腿有点松，想换一副");
    // Only the presence of the first picture's field is checked, not what it holds.
    EXPECT_TRUE(applications[0].field("img0"));
    const auto waybills = server->requestsTo("afterSales/addLogistics_no");
    ASSERT_EQ(waybills.size(), 1u);
    EXPECT_EQ(waybills[0].field("logistics_com"), "yuantong");
    EXPECT_EQ(waybills[0].field("logistics_no"), "YT8854120001");
    // The number of detail requests is left open; one is enough to show that the progress was
    // asked for.
    EXPECT_FALSE(server->requestsTo("afterSales/after_sales_detail").empty());
    expectScreenshots("after-sales", {"centre", "apply", "applications", "progress", "waybill", "after-waybill"});
}

} // namespace
