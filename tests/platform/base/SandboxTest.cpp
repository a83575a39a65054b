#include "platform/base/Sandbox.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/base/Dispatch.h"
#include "platform/testing/OpenUmask.h"
#include "platform/testing/TemporaryHome.h"

namespace {

namespace fs = std::filesystem;

// Sets or clears an environment variable for one test and puts the old value back afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

mode_t typeAndModeOf(const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return 0;
    return status.st_mode & (S_IFMT | 07777);
}

TEST(SandboxTest, FoldersLiveUnderTheHomeAndAreCreatedOnFirstUse) {
    testing::TemporaryHome home;
    testing::OpenUmask openUmask;
    EXPECT_EQ(base::sandbox::home(), home.path());
    EXPECT_FALSE(fs::exists(home.path() / "Documents"));

    const struct {
        fs::path (*folder)();
        fs::path relative;
    } cases[] = {
        {base::sandbox::documents, "Documents"},
        {base::sandbox::caches, "Library/Caches"},
        {base::sandbox::preferences, "Library/Preferences"},
        {base::sandbox::tmp, "tmp"},
    };
    for (const auto& c : cases) {
        const fs::path folder = c.folder();
        EXPECT_EQ(folder, home.path() / c.relative);
        EXPECT_EQ(typeAndModeOf(folder), S_IFDIR | 0700) << folder << ": only the user may see inside";
    }
    EXPECT_EQ(typeAndModeOf(home.path() / "Library"), S_IFDIR | 0700);
}

TEST(SandboxTest, DefaultHomeFollowsTheEnvironment) {
    base::sandbox::setHome({});
    {
        ScopedEnvironment kelvoraHome("KELVORA_HOME", "/srv/kelvora-home");
        EXPECT_EQ(base::sandbox::home(), fs::path("/srv/kelvora-home"));
    }
    {
        ScopedEnvironment kelvoraHome("KELVORA_HOME", nullptr);
        ScopedEnvironment userHome("HOME", "/home/someone");
        EXPECT_EQ(base::sandbox::home(), fs::path("/home/someone/.local/share/kelvora"));
    }
    {
        // Without either, a private folder of the user's in the temporary folder.
        testing::TemporaryHome temporary;
        base::sandbox::setHome({});
        ScopedEnvironment kelvoraHome("KELVORA_HOME", "");
        ScopedEnvironment userHome("HOME", nullptr);
        ScopedEnvironment temporaryFolder("TMPDIR", temporary.path().c_str());
        const fs::path expected = temporary.path() / ("kelvora-" + std::to_string(::getuid()));
        EXPECT_EQ(base::sandbox::home(), expected);
        EXPECT_EQ(typeAndModeOf(expected), S_IFDIR | 0700);
    }
}

// What another user may have put where the fallback home goes: a link to a folder of theirs, a folder of theirs,
// a folder of ours that others may read, a file. None of it receives the app's files: a new private folder beside
// it does, the same one at every call, and a notice says why.
TEST(SandboxTest, AFallbackHomeIsUsedOnlyWhenItIsAPrivateFolderOfTheUser) {
    const std::string name = "kelvora-" + std::to_string(::getuid());
    const uid_t stranger = ::geteuid() + 4242;
    const struct {
        const char* plant;
        std::function<void(const fs::path& preferred, const fs::path& elsewhere)> make;
        const char* reason; // empty when the folder is used
    } cases[] = {
        {"nothing", [](const fs::path&, const fs::path&) {}, ""},
        {"our own private folder", [](const fs::path& preferred, const fs::path&) { ::mkdir(preferred.c_str(), 0700); },
         ""},
        {"a link to another folder",
         [](const fs::path& preferred, const fs::path& elsewhere) { fs::create_directory_symlink(elsewhere, preferred); },
         "is a link"},
        {"another user's folder",
         [stranger](const fs::path& preferred, const fs::path&) {
             ::mkdir(preferred.c_str(), 0700);
             ASSERT_EQ(::chown(preferred.c_str(), stranger, stranger), 0) << "the tests run as root";
         },
         "belongs to user"},
        {"our folder that others may read",
         [](const fs::path& preferred, const fs::path&) {
             ::mkdir(preferred.c_str(), 0700);
             ::chmod(preferred.c_str(), 0755);
         },
         "has mode 0755"},
        {"a file", [](const fs::path& preferred, const fs::path&) { std::ofstream(preferred) << "x"; },
         "is not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plant);
        testing::TemporaryHome temporary;
        base::sandbox::setHome({});
        const fs::path preferred = temporary.path() / name;
        const fs::path elsewhere = temporary.path() / "elsewhere";
        fs::create_directory(elsewhere);
        c.make(preferred, elsewhere);
        const auto plantedMode = typeAndModeOf(preferred);

        std::string notice;
        const fs::path home = base::sandbox::privateFallbackHome(temporary.path(), &notice);
        ASSERT_FALSE(home.empty()) << notice;
        EXPECT_EQ(typeAndModeOf(home), S_IFDIR | 0700) << home;
        struct stat status {};
        ASSERT_EQ(::lstat(home.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, ::geteuid());
        if (std::string(c.reason).empty()) {
            EXPECT_EQ(home, preferred);
            EXPECT_EQ(notice, "");
            continue;
        }
        EXPECT_EQ(home.parent_path(), temporary.path());
        EXPECT_TRUE(home.filename().string().starts_with(name + "-")) << home;
        EXPECT_NE(notice.find(preferred.string() + " " + c.reason), std::string::npos) << notice;
        EXPECT_NE(notice.find(home.string()), std::string::npos) << notice;
        EXPECT_EQ(base::sandbox::privateFallbackHome(temporary.path()), home) << "the same one for the process";

        // The app's files go to the new folder; the plant is left as it was, and gets nothing.
        ScopedEnvironment kelvoraHome("KELVORA_HOME", nullptr);
        ScopedEnvironment userHome("HOME", nullptr);
        ScopedEnvironment temporaryFolder("TMPDIR", temporary.path().c_str());
        EXPECT_EQ(base::sandbox::home(), home);
        EXPECT_EQ(base::sandbox::documents(), home / "Documents");
        EXPECT_EQ(typeAndModeOf(home / "Documents"), S_IFDIR | 0700);
        EXPECT_EQ(typeAndModeOf(preferred), plantedMode);
        EXPECT_TRUE(fs::is_empty(elsewhere));
        if (fs::is_directory(fs::symlink_status(preferred))) {
            EXPECT_TRUE(fs::is_empty(preferred));
        }
    }
}

TEST(SandboxTest, NoFallbackHomeWhenNoPrivateFolderCanBeMade) {
    testing::TemporaryHome temporary;
    const fs::path missing = temporary.path() / "no such folder";
    std::string notice;
    EXPECT_EQ(base::sandbox::privateFallbackHome(missing, &notice), fs::path());
    EXPECT_NE(notice.find("no private folder can be made in " + missing.string()), std::string::npos) << notice;
}

TEST(SandboxTest, SetHomeWinsOverTheEnvironmentUntilCleared) {
    ScopedEnvironment kelvoraHome("KELVORA_HOME", "/srv/kelvora-home");
    base::sandbox::setHome("/srv/other");
    EXPECT_EQ(base::sandbox::home(), fs::path("/srv/other"));
    base::sandbox::setHome({});
    EXPECT_EQ(base::sandbox::home(), fs::path("/srv/kelvora-home"));
}

TEST(TemporaryHomeTest, NestedHomesRestoreTheOuterOneAndRemoveTheirFolder) {
    base::sandbox::setHome({});
    const fs::path defaultHome = base::sandbox::home();
    fs::path innerPath;
    {
        testing::TemporaryHome outer;
        {
            testing::TemporaryHome inner;
            innerPath = inner.path();
            EXPECT_NE(inner.path(), outer.path());
            base::sandbox::documents();
            EXPECT_TRUE(fs::is_directory(inner.path() / "Documents"));
        }
        EXPECT_FALSE(fs::exists(innerPath));
        EXPECT_EQ(base::sandbox::home(), outer.path());
    }
    EXPECT_EQ(base::sandbox::home(), defaultHome);
}

// Homes that end in another order than they began (a driver replaced by a new one) leave the newest live one the
// sandbox's home, and never one that is gone.
TEST(TemporaryHomeTest, HomesEndingOutOfOrderLeaveTheNewestLiveOneTheHome) {
    base::sandbox::setHome({});
    const fs::path defaultHome = base::sandbox::home();
    auto first = std::make_unique<testing::TemporaryHome>();
    auto second = std::make_unique<testing::TemporaryHome>();
    const fs::path firstPath = first->path();
    first.reset();
    EXPECT_FALSE(fs::exists(firstPath));
    EXPECT_EQ(base::sandbox::home(), second->path()) << "the live home stays the home";

    auto third = std::make_unique<testing::TemporaryHome>();
    third.reset();
    EXPECT_EQ(base::sandbox::home(), second->path());
    second.reset();
    EXPECT_EQ(base::sandbox::home(), defaultHome);
    EXPECT_FALSE(fs::exists(firstPath)) << "nothing went back to a home that is gone";
}

// Whether the thread `id` of this process sleeps now: blocked on a lock or a condition.
bool sleeping(pid_t id) {
    std::ifstream stat("/proc/self/task/" + std::to_string(id) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto name = line.rfind(')');
    return name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'S';
}

// A home ends only once the background pool has nothing left to do, queued or running: what the test handed to it
// (a picture for the cache, a recording) still finds the home there, and the folder goes whole. The pool's task holds
// until the thread ending the home sleeps, waiting for it, or has ended the home without waiting.
TEST(TemporaryHomeTest, EndsOnlyOnceTheBackgroundPoolHasFinishedItsWork) {
    auto home = std::make_unique<testing::TemporaryHome>();
    const fs::path folder = home->path();
    const fs::path documents = base::sandbox::documents();
    fs::create_directories(documents);
    std::atomic<pid_t> ender{0};
    std::atomic<bool> ended{false};
    std::atomic<bool> written{false};
    base::dispatch::background([&] {
        for (pid_t id = 0; (id = ender.load()) == 0 || !(ended.load() || sleeping(id));) std::this_thread::yield();
        written = !ended.load() && static_cast<bool>(std::ofstream(documents / "piece") << "piece");
    });
    std::thread([&] {
        ender = static_cast<pid_t>(::syscall(SYS_gettid));
        home.reset();
        ended = true;
    }).join();
    EXPECT_TRUE(written) << "the home ended with the pool's work unfinished";
    EXPECT_FALSE(fs::exists(folder));
    // Whatever the outcome, the pool's work ends before the test does.
    base::dispatch::waitForBackgroundIdle();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// A home's folder names the program and the case that made it, so that one left behind names its maker.
TEST(TemporaryHomeTest, ItsFolderNamesTheProgramAndTheCase) {
    testing::TemporaryHome home;
    const std::string name = home.path().filename().string();
    const std::string maker = "kelvora-home-" + std::string(program_invocation_short_name) +
                              "-TemporaryHomeTest.ItsFolderNamesTheProgramAndTheCase-";
    EXPECT_TRUE(name.starts_with(maker)) << name;
    EXPECT_EQ(name.size(), maker.size() + 6) << name;
}

} // namespace
