// The documents-folder cache, the device identifiers and the app delegate's current user, which the API client
// reads for every request.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "app/kit/KeptFile.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Coder.h"
#include "platform/base/DeviceIdentifiers.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Sandbox.h"
#include "platform/net/DownloadLimits.h"
#include "platform/net/HttpClient.h"
#include "tests/api/ApiClientTestSupport.h"

namespace {

using base::Json;

// Asks the sandbox for its folder on every call, so the path follows whichever TemporaryHome is in
// force at that moment.
std::filesystem::path documentsFile(const std::string& name) { return base::sandbox::documents() / name; }

// A failed read comes back as the fallback text and not as an error, so this cannot show whether a
// file exists; tests ask std::filesystem::exists for that.
std::string contentsOf(const std::filesystem::path& path) { return base::AtomicFile::read(path).value_or(""); }

// Builds a new object on each call, so two users can be told apart by pointer as well as by name.
// The id 5000000001 is above 4294967295, so a store that cut ids to 32 bits would fail the round
// trip.
std::shared_ptr<KVRUser> userNamed(const std::string& nick) {
    auto user = std::make_shared<KVRUser>();
    user->userID = 5000000001;
    user->nickName = nick;
    user->access_token = "t";
    user->isLogin = true;
    return user;
}

// GoogleTest makes a new fixture for each test, so each one starts with its own home and finds no
// files of the test before.
class CacheTest : public ::testing::Test {
protected:
    testing::TemporaryHome home;
};

TEST_F(CacheTest, JsonFilesHoldCompactJsonAndReadBackEqual) {
    // Mixes non-ASCII text, an integer, a fraction, a list and a nested object, so that the
    // comparisons below cover each of these kinds. The braces {1, 2.5, "x"} make an array, while
    // pairs that start with a text make an object.
    const Json value = {{"name", "镜框"}, {"list", {1, 2.5, "x"}}, {"nested", {{"ok", true}}}};
    ASSERT_TRUE(TTCacheUtil::writeJson(value, "cache.json"));
    EXPECT_EQ(contentsOf(documentsFile("cache.json")), value.dump());
    EXPECT_EQ(TTCacheUtil::jsonFromFile("cache.json"), value);
    // A record has no JSON form.
    EXPECT_FALSE(TTCacheUtil::objectFromFile<KVRUser>("cache.json"));
}

TEST_F(CacheTest, PlistFilesHoldRecordsListsAndNothing) {
    ASSERT_TRUE(TTCacheUtil::writeObject(userNamed("小明"), "user.plist"));
    auto user = TTCacheUtil::objectFromFile<KVRUser>("user.plist");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->nickName, "小明");
    EXPECT_EQ(user->userID, 5000000001);
    EXPECT_TRUE(user->isLogin);

    std::vector<std::shared_ptr<KVRUser>> users = {userNamed("a"), userNamed("b")};
    ASSERT_TRUE(TTCacheUtil::writeObjects(users, "users.plist"));
    auto list = TTCacheUtil::objectsFromFile<KVRUser>("users.plist");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[1]->nickName, "b");

    // Nothing replaces the file with an archive that reads back as nothing.
    ASSERT_TRUE(TTCacheUtil::writeObject<KVRUser>(nullptr, "user.plist"));
    // A missing file also reads back as null, so the existence check is what shows that writing
    // null is not a removal. AppDelegate's setUser differs: given null, it deletes the file.
    EXPECT_TRUE(std::filesystem::exists(documentsFile("user.plist")));
    EXPECT_FALSE(TTCacheUtil::objectFromFile<KVRUser>("user.plist"));

    // The ending of the name picks the encoding and not the method called: a plain JSON value goes
    // into a .plist name as an archive and comes back through jsonFromFile.
    ASSERT_TRUE(TTCacheUtil::writeJson({{"k", 1}}, "value.plist"));
    EXPECT_EQ(TTCacheUtil::jsonFromFile("value.plist"), Json({{"k", 1}}));
}

// A write that cannot be encoded keeps the previous file as it was.
TEST_F(CacheTest, AFailedEncodeKeepsTheOldFile) {
    ASSERT_TRUE(TTCacheUtil::writeJson({{"old", 1}}, "keep.json"));
    ASSERT_TRUE(TTCacheUtil::writeObject(userNamed("old"), "keep.plist"));
    // Written directly because TTCacheUtil refuses this ending, as checked below. The temporary
    // stream closes at the end of the statement, so the text is on disk before anything reads it.
    std::ofstream(documentsFile("keep.txt")) << "old text";
    const std::string oldJson = contentsOf(documentsFile("keep.json"));
    const std::string oldPlist = contentsOf(documentsFile("keep.plist"));

    // Four refusals with different causes: a bare text at the top level of a .json file, a record
    // in a .json file, and then a JSON value and a record under an ending that has no encoding.
    EXPECT_FALSE(TTCacheUtil::writeJson("just a text", "keep.json"));
    EXPECT_FALSE(TTCacheUtil::writeObject(userNamed("new"), "keep.json"));
    EXPECT_FALSE(TTCacheUtil::writeJson({{"new", 1}}, "keep.txt"));
    EXPECT_FALSE(TTCacheUtil::writeObject(userNamed("new"), "keep.txt"));

    EXPECT_EQ(contentsOf(documentsFile("keep.json")), oldJson);
    EXPECT_EQ(contentsOf(documentsFile("keep.plist")), oldPlist);
    EXPECT_EQ(contentsOf(documentsFile("keep.txt")), "old text");
    EXPECT_FALSE(TTCacheUtil::jsonFromFile("keep.txt"));
    // No temporary files are left behind.
    int files = 0;
    // The three are keep.json, keep.plist and keep.txt; a temporary file left by one of the
    // refused writes would make it four.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(base::sandbox::documents())) ++files;
    EXPECT_EQ(files, 3);
}

TEST_F(CacheTest, BrokenMissingAndHostileFilesReadAsNothing) {
    // Starts with the real signature of a binary property list, so a reader that looked no further
    // than the first bytes would take it. The JSON below stops right after a colon.
    std::ofstream(documentsFile("broken.plist")) << "bplist00 garbage";
    std::ofstream(documentsFile("broken.json")) << "{\"a\":";
    EXPECT_FALSE(TTCacheUtil::objectFromFile<KVRUser>("broken.plist"));
    EXPECT_FALSE(TTCacheUtil::jsonFromFile("broken.plist"));
    EXPECT_FALSE(TTCacheUtil::jsonFromFile("broken.json"));
    EXPECT_FALSE(TTCacheUtil::objectFromFile<KVRUser>("missing.plist"));
    // Joined to the documents folder this name would lead one folder up, which is where the next
    // line looks for it.
    EXPECT_FALSE(TTCacheUtil::writeJson({{"a", 1}}, "../escape.json"));
    EXPECT_FALSE(std::filesystem::exists(base::sandbox::home() / "escape.json"));
    // Returns nothing to check: removing a name that has no file just has to pass quietly. The
    // second removal shows that a file need not be decodable to be removed.
    TTCacheUtil::removeObjectForName("missing.plist");
    TTCacheUtil::removeObjectForName("broken.plist");
    EXPECT_FALSE(std::filesystem::exists(documentsFile("broken.plist")));
}

// The files of `documents` whose names start with `name`.
std::vector<std::string> filesNamedLike(const std::string& name) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(base::sandbox::documents())) {
        // Matching by prefix finds a file under its own name and also under that name with
        // something appended, which is how a file set aside is called.
        if (entry.path().filename().string().starts_with(name)) found.push_back(entry.path().filename());
    }
    // A directory iterator gives its entries in no set order.
    std::sort(found.begin(), found.end());
    return found;
}

// What `make` adds around a text of some hundred thousand bytes (as much as around any longer one of those below).
std::size_t framingOf(const std::function<std::string(const std::string&)>& make) {
    // The probe has to be long because an archive may use wider length fields for longer texts,
    // and a short probe would then measure too little. For the list.json row below, 262144 bytes
    // of text give a file of 262152, so the framing is 8.
    constexpr std::size_t kProbe = 256 * 1024;
    return make(std::string(kProbe, 'x')).size() - kProbe;
}

// Every kept file is read within the bound of what it holds, a reply's for records, lists and titles, a picture's
// for the launch picture: a file of exactly the bound reads, one byte more (a file the app did not write) is set
// aside unread beside it and reads as missing, as a damaged store does; a value past the bound is not written.
TEST_F(CacheTest, AKeptFilePastTheBoundOfWhatItHoldsIsSetAsideUnread) {
    using Holds = TTCacheUtil::Holds;
    // With equal bounds, a list that arrived in the largest accepted reply is not too big for its
    // file. The picture's bound may be higher than the download limit, since the archive adds
    // framing around the picture's bytes.
    ASSERT_EQ(KeptFile::maxBytes(Holds::Reply), net::HttpClient::kMaxJsonReplyBytes);
    ASSERT_GE(KeptFile::maxBytes(Holds::Picture), net::DownloadLimits::kPictureBytes);
    const auto archive = [](const Json& value) { return base::Coder::archivedValueData(value); };
    // `make` must grow by exactly one byte for each byte of text, or the sizes computed in the
    // loop miss the bound. `reads` goes through TTCacheUtil, so it exercises the bound and the
    // setting aside.
    struct Row {
        const char* name;
        Holds holds;
        std::function<std::string(const std::string& text)> make;
        std::function<bool()> reads;
    };
    const std::vector<Row> rows = {
        {AppDelegate::kUserFileName, Holds::Reply,
         [](const std::string& text) { return base::Coder::archivedData(*userNamed(text)); },
         [] { return TTCacheUtil::objectFromFile<KVRUser>(AppDelegate::kUserFileName) != nullptr; }},
        {"com.kelvora.instantMessage.nicknames.plist", Holds::Reply,
         [&](const std::string& text) { return archive({{"9", text}}); },
         [] { return TTCacheUtil::jsonFromFile("com.kelvora.instantMessage.nicknames.plist").has_value(); }},
        {"list.json", Holds::Reply, [](const std::string& text) { return "{\"s\":\"" + text + "\"}"; },
         [] { return TTCacheUtil::jsonFromFile("list.json").has_value(); }},
        {"KVRADPage.plist", Holds::Picture,
         [&](const std::string& text) { return archive(Json::binary(std::vector<std::uint8_t>(text.begin(), text.end()))); },
         [] { return TTCacheUtil::jsonFromFile("KVRADPage.plist", Holds::Picture).has_value(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::size_t bound = KeptFile::maxBytes(row.holds);
        const std::size_t framing = framingOf(row.make);
        // For list.json with its framing of 8, a text of bound - 8 bytes gives a file of exactly
        // the bound, and bound - 7 gives one byte more. The letter x needs no escaping in JSON and
        // takes one byte.
        const std::string largest = row.make(std::string(bound - framing, 'x'));
        ASSERT_EQ(largest.size(), bound);
        ASSERT_TRUE(base::AtomicFile::write(documentsFile(row.name), largest));
        EXPECT_TRUE(row.reads()) << "the largest file of its kind reads";

        const std::string past = row.make(std::string(bound + 1 - framing, 'x'));
        ASSERT_EQ(past.size(), bound + 1);
        // Goes through AtomicFile because TTCacheUtil refuses to write a value past its bound.
        ASSERT_TRUE(base::AtomicFile::write(documentsFile(row.name), past));
        // This read is what moves the file aside, so it has to come before the folder is listed.
        EXPECT_FALSE(row.reads());
        // A single match that carries the new suffix also proves that nothing is left under the
        // original name.
        const auto kept = filesNamedLike(row.name);
        ASSERT_EQ(kept.size(), 1u) << testing::PrintToString(kept);
        EXPECT_TRUE(kept[0].starts_with(std::string(row.name) + ".unreadable-")) << kept[0];
        EXPECT_EQ(contentsOf(documentsFile(kept[0])), past) << "set aside as it was";
        EXPECT_FALSE(row.reads()) << "and reads as missing afterwards";
        // The second read found no file, so it must not have set aside another one.
        EXPECT_EQ(filesNamedLike(row.name).size(), 1u);
    }

    // What would not be read back is not written, and the previous file stays.
    ASSERT_TRUE(TTCacheUtil::writeJson({{"s", "old"}}, "list.json"));
    // The text alone is as long as the whole bound, so the quotes and braces around it push the
    // file over.
    EXPECT_FALSE(TTCacheUtil::writeJson({{"s", std::string(KeptFile::maxBytes(Holds::Reply), 'x')}}, "list.json"));
    EXPECT_EQ(TTCacheUtil::jsonFromFile("list.json"), Json({{"s", "old"}}));
    // The parentheses matter: they make kPictureBytes bytes of value 7, where braces would ask for
    // a list of two elements. Filled to the download limit, the picture still needs room for its
    // framing within the picture's bound.
    EXPECT_TRUE(TTCacheUtil::writeJson(Json::binary(std::vector<std::uint8_t>(net::DownloadLimits::kPictureBytes, 7)),
                                       "KVRADPage.plist", Holds::Picture))
        << "the largest picture the launch page takes";
    // No Holds is passed here, so the reply's bound applies. Code that keeps a picture has to name
    // Holds::Picture, both when writing and when reading.
    EXPECT_FALSE(TTCacheUtil::writeJson(Json::binary(std::vector<std::uint8_t>(KeptFile::maxBytes(Holds::Reply), 7)),
                                        "reply.plist"))
        << "a picture larger than a reply is past a reply's bound";
}

TEST_F(CacheTest, DeviceIdentifiersAreKeptPerInstall) {
    const std::string vendor = base::DeviceIdentifiers::identifierForVendor();
    const std::string advertising = base::DeviceIdentifiers::advertisingIdentifier();
    EXPECT_TRUE(base::DeviceIdentifiers::isUuidText(vendor)) << vendor;
    EXPECT_TRUE(base::DeviceIdentifiers::isUuidText(advertising)) << advertising;
    EXPECT_NE(vendor, advertising);
    EXPECT_EQ(base::DeviceIdentifiers::identifierForVendor(), vendor);

    // Drops the identifier held in the process, which could come from the home of an earlier test,
    // so the next call has to fetch it again.
    UIDeviceExtensions::resetForTesting();
    EXPECT_EQ(UIDeviceExtensions::uniqueIdentifier(), vendor);

    // Another install (home) has its own identifiers; coming back finds the kept ones.
    const auto firstHome = base::sandbox::home();
    {
        // Shows the two layers apart: DeviceIdentifiers follows the current home, while
        // UIDeviceExtensions goes on giving the value it first fetched. Leaving the block puts the
        // first home back.
        testing::TemporaryHome other;
        EXPECT_NE(base::DeviceIdentifiers::identifierForVendor(), vendor);
        EXPECT_EQ(UIDeviceExtensions::uniqueIdentifier(), vendor) << "kept for the life of the process";
    }
    EXPECT_EQ(base::sandbox::home(), firstHome);
    EXPECT_EQ(base::DeviceIdentifiers::identifierForVendor(), vendor);
    EXPECT_EQ(base::DeviceIdentifiers::advertisingIdentifier(), advertising);
    // Leaves no held identifier of this test's home for the tests that run later in the same
    // process.
    UIDeviceExtensions::resetForTesting();

    // Among these are a UUID in lower-case letters, which is refused, and one in capitals whose
    // last group has 11 digits where 12 are needed.
    for (const std::string& bad : std::vector<std::string>{"", "0a1b2c3d-0000-4000-8000-000000000000", "not-a-uuid",
                                  "0A1B2C3D-0000-4000-8000-00000000000"}) {
        EXPECT_FALSE(base::DeviceIdentifiers::isUuidText(bad)) << bad;
    }
}

class AppDelegateUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application object is shared by the whole process, so it is reset before the test as
        // well as after it. The delegate must be set for appDelegate() to find it.
        ui::Application::shared().resetForTesting();
        ui::Application::shared().setDelegate(delegate);
    }
    void TearDown() override { ui::Application::shared().resetForTesting(); }

    // Declared before the delegate, so the temporary home is in place when the delegate is built
    // and outlives it.
    testing::TemporaryHome home;
    std::shared_ptr<AppDelegate> delegate = std::make_shared<AppDelegate>();
};

TEST_F(AppDelegateUserTest, UserIsReadLazilyAndArchivedWhenReplaced) {
    EXPECT_EQ(AppDelegate::appDelegate(), delegate);
    // Finding no file is not remembered as the answer: the same delegate reads again below and
    // then finds the user.
    EXPECT_FALSE(delegate->user());
    // Written by an earlier launch: the next read finds it.
    ASSERT_TRUE(TTCacheUtil::writeObject(userNamed("stored"), AppDelegate::kUserFileName));
    auto stored = delegate->user();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->nickName, "stored");
    // Compares pointers, since decoding the file a second time would give an equal user in another
    // object.
    EXPECT_EQ(delegate->user(), stored) << "held, not read again";

    delegate->setUser(userNamed("replaced"));
    // Reads the file past the delegate, whose held user would hide a missing write.
    auto reread = TTCacheUtil::objectFromFile<KVRUser>(AppDelegate::kUserFileName);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->nickName, "replaced");

    // The type is spelled out because nullptr gives the template nothing to deduce it from.
    delegate->setUser<KVRUser>(nullptr);
    EXPECT_FALSE(std::filesystem::exists(documentsFile(AppDelegate::kUserFileName)));
    EXPECT_FALSE(delegate->user());
}

TEST_F(AppDelegateUserTest, AnotherShopperRemovesTheRegisteredUserDataThenTellsTheScreens) {
    const std::string addresses = "com.kelvora.test.addresses.plist";
    AppDelegate::registerUserFile(addresses);
    // A second registration of the same name must do no harm; the steps below still expect one
    // plain removal.
    AppDelegate::registerUserFile(addresses);
    // The registry outlives this test: the cleaner owns its counter.
    auto cleaned = std::make_shared<int>(0);
    AppDelegate::registerUserDataCleaner([cleaned] { ++*cleaned; });
    // Run before every step, since the step before may have removed the file. A failing ASSERT
    // leaves just this lambda and not the test.
    const auto writeAddresses = [&] { ASSERT_TRUE(TTCacheUtil::writeJson(base::Json::array(), addresses)); };
    // What the held user was, and whether the file was gone, when each notification came.
    std::vector<std::pair<std::optional<std::string>, bool>> told;
    // The block runs inside setUser() and calls user() on the same delegate, so setUser() must be
    // ready for that call when it posts. The observation is declared after `told` and `addresses`,
    // which the block refers to, and so is destroyed before them.
    auto observation = base::NotificationCenter::defaultCenter().addObserver(
        AppDelegate::kUserChangedNotification, nullptr, [&](const base::Notification&) {
            auto held = delegate->user();
            told.emplace_back(held ? held->nickName : std::nullopt,
                              !std::filesystem::exists(documentsFile(addresses)));
        });

    struct Step {
        const char* what;
        std::int64_t userID; // 0: nobody
        bool signedIn;
        bool anotherShopper;
    };
    // Order matters, as each row is judged against the user the row before left. A shopper is the
    // id together with the signed-in state: 5000000002 going from member to guest counts as
    // another shopper, while the same id in the same state is a refresh.
    const Step steps[] = {
        {"first user after none", 5000000001, true, true},
        {"the same member refreshed", 5000000001, true, false},
        {"another member signs in", 5000000002, true, true},
        {"signed out to a guest under the same id", 5000000002, false, true},
        {"the same guest refreshed", 5000000002, false, false},
        {"the guest signs in under its id", 5000000002, true, true},
        {"nobody", 0, false, true},
    };
    for (const auto& step : steps) {
        writeAddresses();
        // The counter runs on through all steps, so each step compares the difference.
        const int before = *cleaned;
        told.clear();
        std::shared_ptr<KVRUser> user;
        if (step.userID != 0) {
            // Each step gets its own nickname, so the observer can tell the new user from the one
            // before. The refresh steps also show that a changed name alone does not make another
            // shopper.
            user = userNamed(step.what);
            user->userID = step.userID;
            user->isLogin = step.signedIn;
        }
        delegate->setUser(user);
        EXPECT_EQ(!std::filesystem::exists(documentsFile(addresses)), step.anotherShopper) << step.what;
        EXPECT_EQ(*cleaned - before, step.anotherShopper ? 1 : 0) << step.what;
        if (!step.anotherShopper) {
            EXPECT_TRUE(told.empty()) << step.what;
            continue;
        }
        // Checked straight after setUser() without running a loop, so the notification has to be
        // delivered before setUser() returns, and just once.
        ASSERT_EQ(told.size(), 1u) << step.what;
        EXPECT_EQ(told[0].first, step.userID != 0 ? std::optional<std::string>(step.what) : std::nullopt)
            << step.what << ": the new user is held when the screens hear of it";
        EXPECT_TRUE(told[0].second) << step.what << ": after the previous shopper's files went";
    }
}

} // namespace
