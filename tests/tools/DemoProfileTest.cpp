// The demo shop's profile side: "user/update" changes the member for the run (and only the member), the image
// upload serves the uploaded picture back, and "share/list" pages after the last share.

#include "tests/tools/DemoShopFixture.h"

#include <set>
#include <vector>

#include "app/api/records/KVRShare.h"
#include "platform/base/Bitmap.h"
#include "platform/testing/RequestSignature.h"
#include "tools/shop-server/DemoProfile.h"
#include "tools/shop-server/DemoSignIn.h"

namespace {

using DemoProfileTest = demoshop::DemoShopFixture;

TEST_F(DemoProfileTest, UpdatesChangeTheMemberForTheRunAndAreChecked) {
    const std::string member = DemoSignIn::kMemberToken;
    EXPECT_EQ(postSigned("user/update", {{"nick_name", "新名字"}}).value("code", 0), 1001) << "a guest has no profile";

    auto changed = postSigned("user/update", {{"access_token", member}, {"nick_name", "  新名字 "}});
    ASSERT_EQ(changed.value("code", 0), 1);
    EXPECT_EQ(changed["data"]["nick_name"], "新名字");
    ASSERT_EQ(postSigned("user/update", {{"access_token", member}, {"gender", "2"}, {"birthday", "19990101"}})
                  .value("code", 0),
              1);
    std::string twenty;
    for (int i = 0; i < 19; ++i) twenty += "名";
    twenty += "😀";
    const std::string picture = "https://img.kelvora.example/" + std::string(1024 - 28, 'p');
    const std::pair<std::map<std::string, std::string>, int> refused[] = {
        {{{"gender", "5"}}, 1003},           {{{"gender", "1e0"}}, 1003},
        {{{"gender", "-1"}}, 1003},          {{{"gender", "2.0"}}, 1003},
        {{{"birthday", "1999"}}, 1004},      {{{"nick_name", "  "}}, 1002},
        {{{"nick_name", twenty + "名"}}, 1002}, {{{"nick_name", "名\xFF"}}, 1002},
        {{{"avatar", ""}}, 1005},            {{{"avatar", picture + "p"}}, 1005},
        {{}, 1006},
    };
    for (auto [fields, code] : refused) {
        fields["access_token"] = member;
        EXPECT_EQ(postSigned("user/update", fields).value("code", 0), code) << testing::PrintToString(fields);
    }
    // The longest the app's fields allow is kept, an emoji counting as one character.
    const auto longest = postSigned("user/update", {{"access_token", member}, {"nick_name", twenty}, {"avatar", picture}});
    EXPECT_EQ(longest.value("code", 0), 1);
    EXPECT_EQ(longest["data"]["headimgurl"], picture);
    ASSERT_EQ(postSigned("user/update", {{"access_token", member}, {"nick_name", "新名字"}}).value("code", 0), 1);

    // The member as restored shows the changes, also after signing in again; the guest is untouched.
    auto detail = [this](const std::string& token) { return dataOf("user/detail", {{"access_token", token}}); };
    EXPECT_EQ(detail(member)["nick_name"], "新名字");
    EXPECT_EQ(detail(member)["gender"], 2);
    EXPECT_EQ(detail(member)["birthday"], "19990101");
    ASSERT_EQ(postSigned("user/verify_code", {{"mobile", DemoSignIn::kDemoMobile}, {"code", DemoSignIn::kDemoCode}})
                  .value("code", 0),
              1);
    EXPECT_EQ(detail(member)["nick_name"], "新名字");
    EXPECT_EQ(detail("0")["nick_name"], "游客");
}

TEST_F(DemoProfileTest, AnUploadedPictureIsServedBack) {
    const std::string jpeg = *base::Bitmap::filled(8, 8, 0x3366CCFF).encodeJpeg(90);
    std::map<std::string, std::string> fields = {
        {"access_token", DemoSignIn::kMemberToken}, {"device_id", "demo"}, {"platform_name", "ios"}};
    fields["secret_kvr"] = *testing::RequestSignature::sign(fields, KELVORA_SIGNING_KEY_VALUE);
    httplib::MultipartFormDataItems items;
    for (const auto& [name, value] : fields) items.push_back({name, value, "", ""});
    items.push_back({"image", jpeg, "", "image/jpeg"});
    auto reply = client->Post("/api/image/upload", items);
    ASSERT_TRUE(reply);
    const auto uploaded = base::Json::parse(reply->body, nullptr, false);
    ASSERT_EQ(uploaded.value("code", 0), 1) << reply->body;
    const std::string url = uploaded["data"]["url"];
    EXPECT_EQ(uploaded["data"]["thumb"], url);
    ASSERT_TRUE(url.starts_with(server->rootUrl() + "/uploads/"));
    auto picture = client->Get(url.substr(server->rootUrl().size()));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->body, jpeg);

    items.back().content = "not a picture";
    reply = client->Post("/api/image/upload", items);
    ASSERT_TRUE(reply);
    EXPECT_EQ(base::Json::parse(reply->body, nullptr, false).value("code", 0), 1012);
}

// Uploads are kept up to a number and a size together: a run of large photos drops the oldest first.
TEST_F(DemoProfileTest, UploadsAreKeptUpToTheirCountAndSize) {
    std::map<std::string, std::string> fields = {
        {"access_token", DemoSignIn::kMemberToken}, {"device_id", "demo"}, {"platform_name", "ios"}};
    fields["secret_kvr"] = *testing::RequestSignature::sign(fields, KELVORA_SIGNING_KEY_VALUE);
    // Three such photos fit the size kept, four do not; each fits the photo routes' body limit.
    const std::size_t photoBytes = 9 * 1024 * 1024;
    ASSERT_LE(3 * photoBytes, DemoProfile::kMaxUploadBytes);
    ASSERT_GT(4 * photoBytes, DemoProfile::kMaxUploadBytes);
    std::vector<std::string> served;
    for (char mark : {'a', 'b', 'c', 'd'}) {
        httplib::MultipartFormDataItems items;
        for (const auto& [name, value] : fields) items.push_back({name, value, "", ""});
        std::string jpeg(photoBytes, mark);
        jpeg[0] = '\xFF';
        jpeg[1] = '\xD8';
        items.push_back({"image", std::move(jpeg), "photo.jpg", "image/jpeg"});
        auto reply = client->Post("/api/image/upload", items);
        ASSERT_TRUE(reply);
        const auto uploaded = base::Json::parse(reply->body, nullptr, false);
        ASSERT_EQ(uploaded.value("code", 0), 1) << reply->body.substr(0, 200);
        served.push_back(uploaded["data"]["url"].get<std::string>().substr(server->rootUrl().size()));
    }
    EXPECT_EQ(client->Get(served[0])->status, 404) << "the oldest made room";
    for (std::size_t i = 1; i < served.size(); ++i) {
        const auto picture = client->Get(served[i]);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->body.size(), photoBytes) << served[i];
    }
}

TEST_F(DemoProfileTest, SharesComePageByPageAfterTheLastShare) {
    const std::string member = DemoSignIn::kMemberToken;
    auto first = postSigned("share/list", {{"access_token", member}, {"last_id", "0"}, {"page_size", "20"}});
    ASSERT_EQ(first.value("code", 0), 1);
    ASSERT_EQ(first["data"].size(), 20u);
    EXPECT_TRUE(first.value("has_more", false));
    std::set<std::int64_t> kinds;
    for (const auto& entry : first["data"]) {
        auto share = KVRShare::shareWithDict(entry);
        kinds.insert(share->type);
        if (share->type != 7) {
            EXPECT_FALSE(share->items->empty()) << share->sharedID;
        }
    }
    EXPECT_EQ(kinds, (std::set<std::int64_t>{-1, 1, 4, 7, 10}));
    const std::string lastId = std::to_string(first["data"].back().value("share_id", 0));
    auto second = postSigned("share/list", {{"access_token", member}, {"last_id", lastId}, {"page_size", "20"}});
    ASSERT_EQ(second.value("code", 0), 1);
    EXPECT_EQ(second["data"].size(), 5u);
    EXPECT_FALSE(second.value("has_more", true));
    EXPECT_EQ(dataOf("share/list", {{"last_id", "0"}, {"page_size", "20"}}).size(), 0u) << "a guest shared nothing";

    // A page size or a last id that is no whole number in range is refused, not read as some other page.
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"page_size", "abc"}, {"page_size", "0"}, {"page_size", "-5"}, {"page_size", "1e1"}, {"page_size", "20.5"},
             {"last_id", "-1"}, {"last_id", "x"}, {"last_id", "1e3"}}) {
        std::map<std::string, std::string> fields = {{"access_token", member}, {"last_id", "0"}, {"page_size", "20"}};
        fields[key] = value;
        EXPECT_EQ(postSigned("share/list", fields).value("code", 0), 1007) << key << "=" << value;
    }
}

} // namespace
