/*
 * Checks how the process-wide Bundle picks its resources folder, finds files in it and reads the
 * values of its Info.plist. A test prepares a folder, in the source tree or in a temporary home,
 * points Bundle::main() at it and then asks for paths or values. The bundle is one shared object,
 * so whatever a test sets there has to be undone before the next one starts.
 */
#include "platform/base/Bundle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/base/Coder.h"
#include "platform/testing/TemporaryHome.h"
#include "KelvoraSourceDir.h"

namespace {

namespace fs = std::filesystem;
using base::Bundle;

class BundleTest : public ::testing::Test {
protected:
    // An empty path drops the folder set by a test, so the bundle chooses again instead of keeping
    // a path into this test's home.
    void TearDown() override { Bundle::main().setResourcePath({}); }

    // A resources folder of our own inside the test's home.
    fs::path makeResources(const std::vector<std::string>& files) {
        const fs::path root = home_.path() / "resources";
        for (const auto& file : files) {
            fs::create_directories((root / file).parent_path());
            // Each file holds its own relative name. The stream is a temporary, so the file is
            // closed at the end of the statement and complete before a bundle looks at it.
            std::ofstream(root / file) << file;
        }
        // Needed for an empty list, where the loop has created nothing; otherwise the folder
        // already exists and the call changes nothing.
        fs::create_directories(root);
        return root;
    }

    testing::TemporaryHome home_;
};

TEST_F(BundleTest, ReadsTheAppInfoFromTheSourceTreeResources) {
    ::unsetenv("KELVORA_RESOURCES");
    // Comes after the variable is removed, as the choice depends on the environment. A value
    // exported in the shell would otherwise win over the source tree.
    Bundle::main().setResourcePath({});
    EXPECT_EQ(Bundle::main().resourcePath(), fs::path(KELVORA_SOURCE_DIR) / "resources");
    EXPECT_EQ(Bundle::main().shortVersionString(), "1.0.0");
    EXPECT_EQ(Bundle::main().bundleVersion(), "1");
    EXPECT_EQ(Bundle::main().bundleIdentifier(), "com.kelvora.app");
    EXPECT_EQ(Bundle::main().infoValue("CFBundleDisplayName"), "Kelvora");
    // An unknown key gives no value at all, unlike shortVersionString(), which falls back to an
    // empty text.
    EXPECT_FALSE(Bundle::main().infoValue("NoSuchKey").has_value());
    EXPECT_EQ(Bundle::main().pathForResource("Info", "plist"), fs::path(KELVORA_SOURCE_DIR) / "resources/Info.plist");
}

TEST_F(BundleTest, EnvironmentVariableChoosesTheResourcesFolder) {
    const fs::path root = makeResources({"address.json"});
    ::setenv("KELVORA_RESOURCES", root.c_str(), 1);
    Bundle::main().setResourcePath({});
    EXPECT_EQ(Bundle::main().resourcePath(), root);
    EXPECT_EQ(Bundle::main().pathForResource("address", "json"), root / "address.json");
    EXPECT_EQ(Bundle::main().shortVersionString(), "") << "this folder has no Info.plist";
    ::unsetenv("KELVORA_RESOURCES");
}

TEST_F(BundleTest, FindsResourcesAsIfTheFolderWereFlat) {
    const fs::path root = makeResources({"address.json", "html/help.html", "images/b/logo.png", "images/a/logo.png",
                                         "images/logo.png", "sounds/ring.wav", "images/folder.png/x"});
    Bundle::main().setResourcePath(root);
    // Naming a directory limits the search: "ring" is found in "sounds" but not in "html". With no
    // directory, "logo" has three candidates, and images/logo.png wins as it lies one folder deep,
    // the others two.
    const struct {
        const char* name;
        const char* type;
        const char* directory;
        std::optional<fs::path> expected;
    } cases[] = {
        {"address", "json", "", root / "address.json"},
        {"address", ".json", "", root / "address.json"},
        {"address.json", "", "", root / "address.json"},
        {"help", "html", "", root / "html/help.html"},
        {"ring", "wav", "sounds", root / "sounds/ring.wav"},
        {"ring", "wav", "html", std::nullopt},
        // The shallowest file of a name wins, then folders in name order.
        {"logo", "png", "", root / "images/logo.png"},
        {"logo", "png", "images/b", root / "images/b/logo.png"},
        {"missing", "png", "", std::nullopt},
        {"folder", "png", "images", std::nullopt}, // a folder is not a resource
        {"", "", "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Bundle::main().pathForResource(c.name, c.type, c.directory), c.expected)
            << c.name << " . " << c.type << " in '" << c.directory << "'";
    }
}

TEST_F(BundleTest, InfoInBinaryFormatIsReadAndOnlyTextValuesCount) {
    const fs::path root = makeResources({});
    ASSERT_TRUE(base::Coder::archiveValueToFile(
        {{"CFBundleShortVersionString", "2.3.4"}, {"CFBundleVersion", 17}, {"UIRequiresFullScreen", true}},
        root / "Info.plist"));
    Bundle::main().setResourcePath(root);
    EXPECT_EQ(Bundle::main().shortVersionString(), "2.3.4");
    // The number 17 is not turned into the text "17".
    EXPECT_FALSE(Bundle::main().infoValue("CFBundleVersion").has_value());
    EXPECT_FALSE(Bundle::main().infoValue("UIRequiresFullScreen").has_value());
}

TEST_F(BundleTest, CorruptInfoGivesNoValues) {
    const fs::path root = makeResources({});
    // The text stops inside a key element, so it can't be parsed; the bundle then answers as if
    // there were no Info.plist.
    std::ofstream(root / "Info.plist") << "<?xml version=\"1.0\"?><plist><dict><key>CFBundle";
    Bundle::main().setResourcePath(root);
    EXPECT_EQ(Bundle::main().shortVersionString(), "");
    EXPECT_FALSE(Bundle::main().infoValue("CFBundleIdentifier").has_value());
}

} // namespace
