/*
 * Checks that the web host, courier host and hotline have usable defaults and that an environment
 * variable overrides each. A test clears the variable, reads the default, then sets values and
 * reads again, which works only because the settings follow the environment at every call. The
 * environment belongs to the whole process, so a scoped guard puts the earlier value back.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/kit/KVRBuildSettings.h"

namespace {

// Restores an environment variable when the test ends.
class BuildSettingsOverride {
public:
    explicit BuildSettingsOverride(const char* name) : name_(name) {
        // getenv gives null for an unset variable. The value is copied because a later setenv may
        // invalidate the pointer.
        if (const char* value = std::getenv(name)) saved_ = value;
    }
    ~BuildSettingsOverride() {
        if (saved_.empty()) {
            unsetenv(name_);
        } else {
            setenv(name_, saved_.c_str(), 1);
        }
    }
    void set(const char* value) { setenv(name_, value, 1); }
    void clear() { unsetenv(name_); }

private:
    const char* name_;
    std::string saved_;
};

TEST(BuildSettingsTest, StaticWebHostDefaultsToHttpsAndTakesItsOverride) {
    BuildSettingsOverride host(KVRBuildSettings::kStaticWebHostVariable);
    host.clear();
    EXPECT_TRUE(KVRBuildSettings::staticWebHost().starts_with("https://")) << KVRBuildSettings::staticWebHost();
    struct Case {
        const char* value;
        const char* page;
    };
    for (const Case& c : {Case{"http://127.0.0.1:8080", "http://127.0.0.1:8080/a.html"},
                          Case{"m.shop.example", "https://m.shop.example/a.html"},
                          Case{"https://m.shop.example/", "https://m.shop.example/a.html"},
                          Case{"", nullptr}}) {
        host.set(c.value);
        if (c.page) {
            EXPECT_EQ(KVRBuildSettings::staticWebPage("/a.html"), c.page) << c.value;
        } else {
            EXPECT_TRUE(KVRBuildSettings::staticWebPage("/a.html").starts_with("https://")) << "empty keeps the build's";
        }
    }
}

TEST(BuildSettingsTest, CourierTrackingHostDefaultsToHttpsAndTakesItsOverride) {
    BuildSettingsOverride host(KVRBuildSettings::kCourierTrackingHostVariable);
    host.clear();
    EXPECT_TRUE(KVRBuildSettings::courierTrackingHost().starts_with("https://")) << KVRBuildSettings::courierTrackingHost();
    // Both repairs at once: the scheme is added and the slash removed.
    host.set("track.example/");
    EXPECT_EQ(KVRBuildSettings::courierTrackingHost(), "https://track.example");
    host.set("http://127.0.0.1:9000");
    EXPECT_EQ(KVRBuildSettings::courierTrackingHost(), "http://127.0.0.1:9000");
}

TEST(BuildSettingsTest, HotlineTakesItsOverride) {
    BuildSettingsOverride hotline(KVRBuildSettings::kHotlineVariable);
    hotline.clear();
    EXPECT_FALSE(KVRBuildSettings::customerHotline().empty());
    hotline.set("400-000-0000");
    EXPECT_EQ(KVRBuildSettings::customerHotline(), "400-000-0000");
}

} // namespace
