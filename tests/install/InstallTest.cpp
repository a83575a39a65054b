// The build installed as a person installs it: `cmake --install` into a folder of the test's (DESTDIR, prefix /usr),
// nothing else moved, and the installed programs run from the file system's root, outside the source and build
// trees. kelvora-demo starts the installed shop on its installed catalogue and the installed app against it, whose
// first screen is the first launch's guide; without its installed resources the app says so and stops rather than
// read them from anywhere else; the installed modules are the ones the installed program looks for; the menu entry
// is valid, starts an installed program and has its icon at every size; both programs say the project's version.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/launch/KVRGuidanceView.h"
#include "platform/base/Bitmap.h"
#include "platform/base/PhoneNumberFinder.h"
#include "platform/media/MovieModuleLoader.h"
#include "platform/testing/TemporaryHome.h"
#include "platform/ui/Image.h"
#include "tests/tools/KelvoraProgramRun.h"
#include "KelvoraSourceDir.h"

namespace {

namespace fs = std::filesystem;
using demoshop::ProgramRun;
using demoshop::readWholeFile;

class InstalledKelvoraTest : public ::testing::Test {
protected:
    // Installs the build once for every case.
    static void SetUpTestSuite() {
        std::string pattern = (fs::temp_directory_path() / "kelvora-install-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data())) << pattern;
        installFolder() = pattern;
        demoshop::ProgramRunOptions install;
        install.commandLine = {KELVORA_CMAKE, "--install", KELVORA_BUILD_DIR, "--prefix", "/usr"};
        install.environment = demoshop::environmentWithout({"DESTDIR"});
        install.environment.push_back("DESTDIR=" + (installFolder() / "root").string());
        install.workFolder = installFolder();
        install.logFolder = installFolder() / "install-log";
        const ProgramRun run = demoshop::runProgram(install);
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(installFolder(), ignored);
    }
    static fs::path& installFolder() {
        static fs::path folder;
        return folder;
    }
    static fs::path prefix() { return installFolder() / "root" / "usr"; }

    // An installed program run from the root folder with `arguments`, in a home of the case's, without a display
    // and without a resources folder of the environment's.
    // `withHome` false: without HOME and XDG_STATE_HOME too.
    ProgramRun runInstalled(const std::string& program, std::vector<std::string> arguments, bool withHome = true) {
        demoshop::ProgramRunOptions run;
        run.commandLine = {(prefix() / "bin" / program).string()};
        run.commandLine.insert(run.commandLine.end(), arguments.begin(), arguments.end());
        run.environment = demoshop::environmentWithout({"DISPLAY", "WAYLAND_DISPLAY", "KELVORA_RESOURCES",
                                                        "KELVORA_HOME", "XDG_STATE_HOME", "LSAN_OPTIONS"});
        if (!withHome) std::erase_if(run.environment, [](const std::string& entry) { return entry.starts_with("HOME="); });
        run.environment.push_back("KELVORA_HOME=" + (home_.path() / "app").string());
        if (withHome) run.environment.push_back("XDG_STATE_HOME=" + (home_.path() / "state").string());
        run.environment.push_back(demoshop::kelvoraLeakOptions(home_.path() / program));
        run.workFolder = "/";
        run.logFolder = home_.path() / program;
        // kelvora-demo starts the shop, its chat server and the app: a hung run ends with all of them.
        run.ownProcessGroup = true;
        return demoshop::runProgram(run);
    }

    testing::TemporaryHome home_;
};

// The share of pixels of two pictures of the same size whose colours differ by a few steps at most.
double sameShare(const base::Bitmap& a, const base::Bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.width() == 0) return 0;
    long same = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const std::uint32_t p = a.pixelAt(x, y), q = b.pixelAt(x, y);
            bool near = true;
            for (int shift : {24, 16, 8}) near = near && std::abs(int(p >> shift & 0xff) - int(q >> shift & 0xff)) <= 4;
            same += near ? 1 : 0;
        }
    }
    return double(same) / (double(a.width()) * a.height());
}

// Without a home, the demo has no folder of the user's for its shop's log: it says so and starts nothing, rather than
// write under the shared temporary folder, where another user may have put a link in its place.
TEST_F(InstalledKelvoraTest, TheInstalledDemoWithoutAHomeSaysSoAndStartsNothing) {
    const ProgramRun run = runInstalled("kelvora-demo", {"--screenshot", (home_.path() / "none.png").string()}, false);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find("HOME: is not set"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("Demo shop at"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(home_.path() / "none.png"));
}

TEST_F(InstalledKelvoraTest, TheInstalledDemoShowsTheGuideWithTheInstalledShop) {
    const fs::path screenshot = home_.path() / "first-launch.png";
    const ProgramRun run = runInstalled("kelvora-demo", {"--screenshot", screenshot.string()});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

    // The first launch shows the guide's first page over the whole screen (375 x 667 at twice its size).
    const auto shot = base::Bitmap::decode(readWholeFile(screenshot));
    ASSERT_TRUE(shot) << screenshot;
    const auto firstPage = ui::Image::named(KVRGuidanceView::pageImageNames(375, 667).front());
    ASSERT_TRUE(firstPage);
    EXPECT_GT(sameShare(*shot, firstPage->bitmap()), 0.95);

    // The shop it started answered the app: the app's requests, signed, are in the shop's log, and the address the
    // shop listened on is the one the app was given.
    const std::string shopLog = readWholeFile(home_.path() / "state" / "kelvora" / "demo-shop.log");
    std::smatch address;
    ASSERT_TRUE(std::regex_search(shopLog, address, std::regex("^http://127\\.0\\.0\\.1:[0-9]+/api$",
                                                                std::regex::multiline)))
        << shopLog;
    EXPECT_NE(run.out.find("Demo shop at " + address.str()), std::string::npos) << run.out;
    EXPECT_NE((run.out + run.err).find("POST " + address.str() + "/"), std::string::npos) << run.out << run.err;
    EXPECT_TRUE(std::regex_search(shopLog, std::regex("^POST /api/\\S+  signature valid$", std::regex::multiline)))
        << shopLog;
    // With prosody there, its chat server too.
    if (std::system("command -v prosody >/dev/null") == 0) {
        EXPECT_TRUE(std::regex_search(shopLog, std::regex("^chat 127\\.0\\.0\\.1 [0-9]+ ", std::regex::multiline)))
            << shopLog;
    }
}

TEST_F(InstalledKelvoraTest, WithoutItsResourcesTheInstalledProgramSaysSoAndStops) {
    const fs::path resources = prefix() / "share" / "kelvora" / "resources";
    const fs::path away = installFolder() / "resources-away";
    fs::rename(resources, away);
    struct PutBack {
        fs::path from, to;
        ~PutBack() { fs::rename(from, to); }
    } putBack{away, resources};

    const fs::path screenshot = home_.path() / "no-resources.png";
    const ProgramRun app = runInstalled("kelvora", {"--headless", "--screenshot", screenshot.string()});
    EXPECT_EQ(app.exitCode, 1) << app.out << app.err;
    EXPECT_NE(app.err.find("the app's resources are missing: there is no share/kelvora/resources in the folder the "
                           "program is installed in"),
              std::string::npos)
        << app.err;
    EXPECT_FALSE(fs::exists(screenshot));
    EXPECT_FALSE(fs::exists(home_.path() / "app")) << "the app started";

    const ProgramRun shop =
        runInstalled("kelvora-shop-server", {"--port", "0", "--fixtures", (prefix() / "share/kelvora/demo").string()});
    EXPECT_EQ(shop.exitCode, 1) << shop.out << shop.err;
    EXPECT_NE(shop.err.find("no region tree"), std::string::npos) << shop.err;
}

// Each module where the installed program looks for it (base::ModuleLoader: `<program folder>/../lib/kelvora/`),
// a module of this program's version.
TEST_F(InstalledKelvoraTest, TheModulesAreWhereTheInstalledProgramLooks) {
    const fs::path modules = prefix() / "bin" / ".." / "lib" / "kelvora";
    media::MovieModuleLoader::shared().setModulePathForTesting(modules / media::MovieModuleLoader::kFileName);
    EXPECT_TRUE(media::MovieModuleLoader::shared().functions()) << media::MovieModuleLoader::shared().lastError();
    media::MovieModuleLoader::shared().setModulePathForTesting({});

    auto& phone = base::PhoneNumberFinder::module();
    phone.setModulePathForTesting(modules / base::PhoneNumberFinder::kModuleFileName);
    EXPECT_TRUE(base::PhoneNumberFinder::isMobileNumber("13800138000")) << phone.lastError();
    EXPECT_EQ(phone.lastError(), "");
    phone.setModulePathForTesting({});
}

// The menu entry passes desktop-file-validate, starts an installed program, and its icon is in the hicolor theme at
// every size desktop/icons holds.
TEST_F(InstalledKelvoraTest, TheMenuEntryStartsAnInstalledProgramWithItsIcon) {
    const fs::path entry = prefix() / "share" / "applications" / "kelvora.desktop";
    ASSERT_TRUE(fs::is_regular_file(entry)) << entry;
    demoshop::ProgramRunOptions validate;
    validate.commandLine = {"/usr/bin/desktop-file-validate", entry.string()};
    validate.environment = demoshop::environmentWithout({});
    validate.workFolder = home_.path();
    validate.logFolder = home_.path() / "validate";
    const ProgramRun valid = demoshop::runProgram(validate);
    EXPECT_EQ(valid.exitCode, 0) << valid.out << valid.err;
    EXPECT_EQ(valid.out + valid.err, "") << "hints or warnings";

    const std::string text = readWholeFile(entry);
    std::smatch exec, icon;
    ASSERT_TRUE(std::regex_search(text, exec, std::regex("^Exec=([^ \n]+)", std::regex::multiline))) << text;
    EXPECT_TRUE(fs::is_regular_file(prefix() / "bin" / exec[1].str())) << exec[1];
    EXPECT_EQ(::access((prefix() / "bin" / exec[1].str()).c_str(), X_OK), 0) << exec[1];
    ASSERT_TRUE(std::regex_search(text, icon, std::regex("^Icon=(.+)$", std::regex::multiline))) << text;

    int sizes = 0;
    for (const auto& drawn : fs::directory_iterator(fs::path(KELVORA_SOURCE_DIR) / "desktop" / "icons")) {
        std::smatch size;
        const std::string name = drawn.path().filename().string();
        if (!std::regex_match(name, size, std::regex("kelvora-([0-9]+)\\.png"))) continue;
        ++sizes;
        const std::string side = size[1].str();
        const fs::path installed =
            prefix() / "share/icons/hicolor" / (side + "x" + side) / "apps" / (icon[1].str() + ".png");
        const auto picture = base::Bitmap::decode(readWholeFile(installed));
        ASSERT_TRUE(picture) << installed;
        EXPECT_EQ(picture->width(), std::stoi(side)) << installed;
        EXPECT_EQ(picture->height(), std::stoi(side)) << installed;
    }
    EXPECT_GE(sizes, 2);
    EXPECT_TRUE(fs::is_regular_file(prefix() / "share/icons/hicolor/48x48/apps" / (icon[1].str() + ".png")));
    EXPECT_TRUE(fs::is_regular_file(prefix() / "share/doc/kelvora/README.md"));
}

TEST_F(InstalledKelvoraTest, BothProgramsSayTheProjectsVersion) {
    // "1.2.3", and " (commit 0123456789ab)" after it in a build of a checkout (the source tree is one).
    const bool checkout = fs::exists(fs::path(KELVORA_SOURCE_DIR) / ".git");
    const std::regex commit(checkout ? " \\(commit [0-9a-f]{12}(-dirty)?\\)\n" : "\n");
    for (const std::string program : {"kelvora", "kelvora-shop-server"}) {
        const ProgramRun run = runInstalled(program, {"--version"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::string named = program + " " + KELVORA_PROJECT_VERSION;
        ASSERT_TRUE(run.out.starts_with(named)) << run.out;
        EXPECT_TRUE(std::regex_match(run.out.substr(named.size()), commit)) << run.out;
    }
}

} // namespace
