// `kelvora --help` and a command line the program cannot use, as a person meets them: the help names every option
// and every environment variable the program reads and starts nothing; a mistyped option starts nothing either and
// says why on the error stream.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/tools/KelvoraProgramRun.h"
#include "KelvoraSourceDir.h"

namespace {

namespace fs = std::filesystem;

// Every "KELVORA_…" name written as a text in the program's sources: the variables it reads.
std::set<std::string> environmentVariablesInSources() {
    std::set<std::string> names;
    const std::regex quotedName("\"(KELVORA_[A-Z0-9_]+)\"");
    for (const char* folder : {"app", "platform"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(KELVORA_SOURCE_DIR) / folder)) {
            const auto extension = entry.path().extension();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
            const std::string text = demoshop::readWholeFile(entry.path());
            for (std::sregex_iterator it(text.begin(), text.end(), quotedName), end; it != end; ++it) {
                names.insert((*it)[1].str());
            }
        }
    }
    return names;
}

class ProgramHelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("kelvora-help-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The program with `arguments` after "--headless --screen 375x667", its home not made beforehand.
    demoshop::ProgramRun run(std::vector<std::string> arguments) {
        demoshop::KelvoraRunOptions options;
        options.program = KELVORA_PROGRAM;
        options.home = home();
        // Nothing listens here: a program that started after all would show in its log, not hang.
        options.apiBaseUrl = "http://127.0.0.1:9/api";
        options.workFolder = folder;
        options.logFolder = folder / "logs";
        options.arguments = std::move(arguments);
        options.limitSeconds = 30;
        return demoshop::runKelvoraProgram(options);
    }
    fs::path home() const { return folder / "home"; }

    fs::path folder;
};

TEST_F(ProgramHelpTest, HelpNamesEveryOptionAndEveryVariableTheProgramReadsAndStartsNothing) {
    const auto variables = environmentVariablesInSources();
    ASSERT_TRUE(variables.contains("KELVORA_API_BASE_URL") && variables.contains("KELVORA_HOME") &&
                variables.contains("KELVORA_IM_HOST"))
        << "the sources were read";
    for (const char* asking : {"--help", "-h"}) {
        SCOPED_TRACE(asking);
        const auto help = run({asking});
        EXPECT_EQ(help.exitCode, 0) << help.err;
        for (const char* option : {"--headless", "--script FILE", "--screenshot PATH", "--screen WxH",
                                   "--settle-timeout SECONDS", "--help"}) {
            EXPECT_NE(help.out.find(option), std::string::npos) << option << "\n" << help.out;
        }
        for (const auto& variable : variables) {
            EXPECT_NE(help.out.find("  " + variable + " "), std::string::npos) << variable << "\n" << help.out;
        }
        EXPECT_NE(help.out.find("KELVORA_POSITION"), std::string::npos);
        EXPECT_EQ(help.out.find("start-up:"), std::string::npos) << "the app did not start";
        EXPECT_FALSE(fs::exists(home())) << "the app did not start";
    }
}

TEST_F(ProgramHelpTest, AnUnusableCommandLineEndsWithTwoAndTheUsageOnTheErrorStream) {
    struct Case {
        std::vector<std::string> arguments;
        const char* why;
    };
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"--scren", "320x568"}, "unknown option --scren"},
        {{"-v"}, "unknown option -v"},
        {{"kelvora.png"}, "unexpected argument kelvora.png"},
        {{"--screen", "wide"}, "--screen needs a size like 320x568"},
        {{"--headless=no"}, "--headless takes no value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto refused = run(c.arguments);
        EXPECT_EQ(refused.exitCode, 2) << refused.err;
        EXPECT_NE(refused.err.find(std::string("kelvora: ") + c.why + "\n"), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("usage: kelvora [--help]"), std::string::npos) << refused.err;
        EXPECT_EQ(refused.out, "");
        EXPECT_FALSE(fs::exists(home())) << "the app did not start";
    }
}

} // namespace
