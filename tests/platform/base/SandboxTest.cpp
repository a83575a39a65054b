#include "platform/base/Sandbox.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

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

TEST(SandboxTest, FoldersLiveUnderTheHomeAndAreCreatedOnFirstUse) {
    testing::TemporaryHome home;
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
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    }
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
        ScopedEnvironment kelvoraHome("KELVORA_HOME", "");
        ScopedEnvironment userHome("HOME", nullptr);
        EXPECT_EQ(base::sandbox::home(), fs::path("/tmp/kelvora-" + std::to_string(::getuid())));
    }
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

} // namespace
