// The demo shop's profile side: "user/update" changes the member for the run (and only the member), the image
// uploads keep each shopper's pictures and serve them back at addresses nobody can guess, and "share/list" pages
// after the last share.

#include "tests/tools/DemoShopFixture.h"

#include <cstdlib>
#include <functional>
#include <regex>
#include <set>
#include <vector>

#include "app/api/records/KVRShare.h"
#include "platform/base/Bitmap.h"
#include "platform/testing/RequestSignature.h"
#include "tools/shop-server/DemoMembers.h"
#include "tools/shop-server/DemoOwnerCheck.h"
#include "tools/shop-server/DemoProfile.h"
#include "tools/shop-server/DemoSignIn.h"

namespace {

// With the photo uploads of the reviews and after-sales service too.
class DemoProfileTest : public demoshop::DemoShopWithServicesFixture {
protected:
    // The path below the server's root of the address an upload answered with; empty (and a failure) for none.
    std::string uploadedPath(const base::Json& reply) {
        const std::string url = reply.is_object() && reply.contains("data") && reply["data"].is_object()
                                    ? reply["data"].value("url", "")
                                    : std::string();
        EXPECT_TRUE(url.starts_with(server->rootUrl() + DemoProfile::kUploadsPath)) << reply.dump().substr(0, 300);
        return url.starts_with(server->rootUrl()) ? url.substr(server->rootUrl().size()) : std::string();
    }
    int status(const std::string& path) {
        const auto reply = client->Get(path);
        return reply ? reply->status : 0;
    }
    // A small JPEG of its own colour.
    static std::string jpeg(std::uint32_t rgba) { return *base::Bitmap::filled(8, 8, rgba).encodeJpeg(90); }
    // Whether two encoded pictures show the same: their size, and each pixel's colour within what JPEG loses.
    static bool samePicture(const std::string& a, const std::string& b) {
        const auto first = base::Bitmap::decode(a), second = base::Bitmap::decode(b);
        if (!first || !second || first->width() != second->width() || first->height() != second->height()) return false;
        for (int y = 0; y < first->height(); ++y) {
            for (int x = 0; x < first->width(); ++x) {
                const std::uint32_t one = first->pixelAt(x, y), other = second->pixelAt(x, y);
                for (const int shift : {24, 16, 8, 0}) {
                    if (std::abs(static_cast<int>((one >> shift) & 0xFF) - static_cast<int>((other >> shift) & 0xFF)) > 4) {
                        return false;
                    }
                }
            }
        }
        return true;
    }
};

TEST_F(DemoProfileTest, UpdatesChangeTheMemberForTheRunAndAreChecked) {
    const std::string member = DemoSignIn::kMemberToken;
    EXPECT_EQ(postSigned("user/update", {{"access_token", newGuestToken()}, {"nick_name", "新名字"}}).value("code", 0), 1001)
        << "a guest has no profile";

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
    // The longest the app's fields allow is kept, an emoji counting as one character; the avatar is the member's own
    // upload.
    const std::string avatar = server->rootUrl() + uploadedPath(uploadAs("image/upload", jpeg(0x3366CCFF), member));
    const auto longest = postSigned("user/update", {{"access_token", member}, {"nick_name", twenty}, {"avatar", avatar}});
    EXPECT_EQ(longest.value("code", 0), 1);
    EXPECT_EQ(longest["data"]["headimgurl"], avatar);
    ASSERT_EQ(postSigned("user/update", {{"access_token", member}, {"nick_name", "新名字"}}).value("code", 0), 1);

    // The member as restored shows the changes, also after signing in again; a guest is untouched.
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

// A nickname is never one of the names the shop uses for itself, however it is written (case, full-width forms,
// spaces, punctuation, invisible characters, look-alike letters and digits of other scripts, marks on its letters,
// small capitals, traditional characters), nor one a WeChat sign-in brings; names that only share a word with them
// are a shopper's to take.
TEST_F(DemoProfileTest, ANicknameIsNeverOneTheShopUsesForItself) {
    const std::string member = DemoSignIn::kMemberToken;
    const std::string before = dataOf("user/detail", {{"access_token", member}}).value("nick_name", "");
    const char* const shops[] = {
        "演示会员", " 演示会员 ", "演示\u200B会员", "演示·会员", "游客", "Kelvora", "ＫＥＬＶＯＲＡ", "kelvora会员",
        "Kelvora 官方旗舰店", "Kelvora物流", "官方KELVORA客服",
        "\u041A\u0435lv\u043Er\u0430",           // Cyrillic К, е, о, а
        "\u043A\u0435lvora",                     // Cyrillic small к
        "\u039Aelv\u03BFra",                     // Greek Κ and ο
        "K\u0332e\u0332l\u0332v\u0332o\u0332r\u0332a\u0332", // a combining low line under each letter
        "Ke\u0301lvora",                         // a combining acute
        "\u1D0B\u1D07\u029F\u1D20\u1D0F\u0280\u1D00", // small capitals
        "KeIvora", "Ke1vora", "Kelv0ra", "KELV0RA客服",
        "演示會員", "遊客",
    };
    for (const char* name : shops) {
        SCOPED_TRACE(name);
        const base::Json refused = postSigned("user/update", {{"access_token", member}, {"nick_name", name}});
        EXPECT_EQ(refused.value("code", 0), 1002);
        EXPECT_EQ(refused.value("message", ""), DemoProfile::kShopsNameText);
    }
    // Shown as Kelvora, kept as arovleK: refused for the character that turns it around.
    const base::Json reversed = postSigned("user/update", {{"access_token", member}, {"nick_name", "\u202EarovleK"}});
    EXPECT_EQ(reversed.value("code", 0), 1002);
    EXPECT_EQ(reversed.value("message", ""), "昵称含有不能使用的字符");
    EXPECT_EQ(dataOf("user/detail", {{"access_token", member}}).value("nick_name", ""), before);
    for (const char* name : {"演示", "会员小林", "游客甲", "Kelvin", "Kelly", "Velvora", "遊戲達人", "Élodie"}) {
        EXPECT_EQ(postSigned("user/update", {{"access_token", member}, {"nick_name", name}}).value("code", 0), 1) << name;
    }
    // A WeChat account named as the demo member signs in as a member without a nickname, shown as other members.
    const base::Json weChat = dataOf("user/verify_code_weixin", {{"weixin_openid", "open-posing"},
                                                                 {"weixin_unionid", "union-posing"},
                                                                 {"weixin_nickname", "演示會員"}});
    EXPECT_EQ(weChat.value("nick_name", "?"), "");
    const auto posing = store.ownerCheck().shopperOfToken(weChat.value("access_token", ""));
    ASSERT_TRUE(posing);
    EXPECT_EQ(store.faceOf(posing->id()).name, DemoMembers::kNoNameText);
}

// A name a shopper gives (a nickname, a consignee, a prescription's name) shows on one line as it is written: one
// holding a control character, a line break or a character that turns the text's direction is refused with a
// message naming the field, and nothing is kept; a WeChat nickname holding one is not taken.
TEST_F(DemoProfileTest, ANameHoldingAControlOrDirectionCharacterIsRefused) {
    const std::string member = DemoSignIn::kMemberToken;
    const auto nickname = [&](const std::string& name) {
        return postSigned("user/update", {{"access_token", member}, {"nick_name", name}});
    };
    const auto consignee = [&](const std::string& name) {
        return postSigned("address/save", {{"access_token", member}, {"address_id", "0"}, {"real_name", name},
                                           {"mobile", "13800138000"}, {"zip_code", "200000"},
                                           {"province", "110000"}, {"city", "110100"}, {"district", "110105"},
                                           {"address_detail", "张江路1号"}});
    };
    const auto prescription = [&](const std::string& name) {
        return postSigned("optometry/add_new", {{"access_token", member}, {"optometry_id", "0"}, {"name", name}});
    };
    struct Field {
        std::function<base::Json(const std::string&)> save;
        const char* label;
    };
    const Field fields[] = {{nickname, "昵称"}, {consignee, "收货人姓名"}, {prescription, "验光单名称"}};
    const std::string bad[] = {std::string("小林\0甲", sizeof("小林\0甲") - 1), "小林\x1B[2J", "小林\n甲", "小林\r甲", "小林\t甲",
                               "\u202E林小", "林\u202D小", "小\u2066林\u2069", "小\u200F林", "小\u061C林",
                               "小林\u2028甲", "小林\u0085甲"};
    for (const auto& field : fields) {
        SCOPED_TRACE(field.label);
        for (const auto& name : bad) {
            SCOPED_TRACE(testing::PrintToString(name));
            const base::Json refused = field.save(name);
            EXPECT_NE(refused.value("code", 0), 1);
            EXPECT_EQ(refused.value("message", ""), std::string(field.label) + "含有不能使用的字符");
        }
        EXPECT_EQ(field.save("小林 Lin").value("code", 0), 1) << "a space is fine";
    }
    EXPECT_EQ(dataOf("user/detail", {{"access_token", member}}).value("nick_name", ""), "小林 Lin");
    const base::Json weChat = dataOf("user/verify_code_weixin", {{"weixin_openid", "open-turned"},
                                                                 {"weixin_unionid", "union-turned"},
                                                                 {"weixin_nickname", "\u202Eabc"}});
    EXPECT_EQ(weChat.value("nick_name", "?"), "");
}

// An avatar and a prescription's photo are pictures of the shopper's own: an upload the shop keeps for them or one of
// the shop's own pictures, never another shopper's upload, an address elsewhere, a script or one that leaves the
// shop's pictures.
TEST_F(DemoProfileTest, AShoppersPicturesAreTheirOwnUploadsOrTheShops) {
    const std::string member = DemoSignIn::kMemberToken;
    const std::string root = server->rootUrl();
    const std::string own = root + uploadedPath(uploadAs("image/upload", jpeg(0x3366CCFF), member));
    const std::string another = root + uploadedPath(uploadAs("image/upload", jpeg(0xCC6633FF), shopperToken()));
    const std::string shops = root + "/images/brand_story.png";
    const auto avatar = [&](const std::string& url) {
        return postSigned("user/update", {{"access_token", member}, {"avatar", url}}).value("code", 0);
    };
    const auto prescription = [&](const std::string& url) {
        return postSigned("optometry/add_new", {{"access_token", member},
                                                {"optometry_id", "0"},
                                                {"name", "照片验光单"},
                                                {"image_has", "1"},
                                                {"optometry_image", url}})
            .value("code", 0);
    };
    const std::string foreign[] = {another,
                                   "javascript:alert(document.cookie)",
                                   "https://img.kelvora.example/p.png",
                                   root + DemoProfile::kUploadsPath + "0123456789abcdef0123456789abcdef.jpg",
                                   root + "/images/../catalogue/products.json",
                                   root + "/images/none.png",
                                   "{{base}}" + own.substr(root.size()),
                                   own + "?"};
    for (const auto& url : foreign) {
        SCOPED_TRACE(url);
        EXPECT_EQ(avatar(url), 1005);
        EXPECT_EQ(prescription(url), 1002);
    }
    for (const auto& url : {own, shops}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(avatar(url), 1);
        EXPECT_EQ(prescription(url), 1);
    }
    EXPECT_EQ(dataOf("user/detail", {{"access_token", member}}).value("headimgurl", ""), shops);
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
    EXPECT_TRUE(samePicture(picture->body, jpeg));
    // Served as the picture it is, never read by a browser as what its bytes might look like.
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/jpeg");
    EXPECT_EQ(picture->get_header_value("X-Content-Type-Options"), "nosniff");

    items.back().content = "not a picture";
    reply = client->Post("/api/image/upload", items);
    ASSERT_TRUE(reply);
    EXPECT_EQ(base::Json::parse(reply->body, nullptr, false).value("code", 0), 1012);
}

// An upload is kept as the picture its first bytes claim to be (JPEG or PNG), decoded and encoded again, upright, as
// a shop keeps photos: what a file carries after its picture (a page that a browser guessing its type would run) is
// not kept, nor its metadata, and a file that does not decode as the picture it claims to be is refused.
TEST_F(DemoProfileTest, AnUploadIsKeptAsTheCleanPictureItClaimsToBe) {
    const std::string page = "<html><body><script>alert(document.cookie)</script></body></html>";
    const base::Bitmap wide = base::Bitmap::filled(16, 8, 0x3366CCFF);
    const std::string jpegBytes = *wide.encodeJpeg(90);
    const std::string pngBytes = *wide.encodePng();
    // The same JPEG with an EXIF block saying it is turned a quarter to the right (orientation 6).
    std::string exif("Exif\0\0MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 32);
    const std::string app1 = std::string{'\xFF', '\xE1', '\0', static_cast<char>(exif.size() + 2)} + exif;
    const std::string turned = jpegBytes.substr(0, 2) + app1 + jpegBytes.substr(2);
    ASSERT_EQ(base::Bitmap::decode(turned)->orientation(), 6);
    struct Case {
        const char* what;
        std::string sent;
        bool kept;
        const char* signature; // of what is served
        int width, height;
    };
    const Case cases[] = {
        {"a JPEG that goes on as a page", jpegBytes + page, true, "\xFF\xD8", 16, 8},
        {"a PNG that goes on as a page", pngBytes + page, true, "\x89PNG", 16, 8},
        {"a JPEG turned by its EXIF orientation", turned, true, "\xFF\xD8", 8, 16},
        {"a page that starts as a JPEG", "\xFF\xD8\xFF\xE0" + page, false, "", 0, 0},
        {"a page that starts as a PNG", "\x89PNG\r\n\x1A\n" + page, false, "", 0, 0},
        {"a JPEG cut short", jpegBytes.substr(0, jpegBytes.size() / 2), false, "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const base::Json reply = uploadAs("image/upload", c.sent, DemoSignIn::kMemberToken);
        if (!c.kept) {
            EXPECT_EQ(reply.value("code", 0), 1012);
            EXPECT_EQ(reply.value("message", ""), DemoProfile::kNotAPictureText);
            continue;
        }
        const auto served = client->Get(uploadedPath(reply));
        ASSERT_TRUE(served && served->status == 200);
        const std::string& body = served->body;
        EXPECT_TRUE(body.starts_with(c.signature));
        EXPECT_EQ(body.find("<html"), std::string::npos);
        EXPECT_EQ(body.find("Exif"), std::string::npos);
        if (body.starts_with("\xFF\xD8")) {
            EXPECT_TRUE(body.ends_with("\xFF\xD9")) << "nothing after the picture";
        }
        const auto picture = base::Bitmap::decode(body);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width(), c.width);
        EXPECT_EQ(picture->height(), c.height);
        EXPECT_EQ(picture->orientation(), 1);
        const std::uint32_t middle = picture->pixelAt(c.width / 2, c.height / 2);
        for (const int shift : {24, 16, 8}) {
            EXPECT_NEAR(static_cast<int>((middle >> shift) & 0xFF), static_cast<int>((0x3366CCFFu >> shift) & 0xFF), 4);
        }
    }
}

// Uploads are kept up to a number and a size together: a run of large photos drops the oldest first. (The photos
// are kept as the uploads make them, `keep`; what an upload makes is the test above's.)
TEST_F(DemoProfileTest, UploadsAreKeptUpToTheirCountAndSize) {
    const auto member = store.ownerCheck().shopperOfToken(DemoSignIn::kMemberToken);
    ASSERT_TRUE(member);
    // Three such photos fit the size kept, four do not; each fits the photo routes' body limit.
    const std::size_t photoBytes = 9 * 1024 * 1024;
    ASSERT_LE(3 * photoBytes, DemoProfile::kMaxUploadBytes);
    ASSERT_GT(4 * photoBytes, DemoProfile::kMaxUploadBytes);
    std::vector<std::string> served;
    for (char mark : {'a', 'b', 'c', 'd'}) {
        const auto uploaded = base::Json::parse(shop->profile().keep(*member, std::string(photoBytes, mark), true).body);
        ASSERT_EQ(uploaded.value("code", 0), 1) << uploaded.dump();
        served.push_back(uploadedPath(uploaded));
    }
    EXPECT_EQ(client->Get(served[0])->status, 404) << "the oldest made room";
    for (std::size_t i = 1; i < served.size(); ++i) {
        const auto picture = client->Get(served[i]);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->body.size(), photoBytes) << served[i];
    }
}

// A picture an upload makes may be larger than the body it came in (a photo of little quality encoded again): one that
// the shopper's space cannot hold even with every other upload but the avatar dropped is refused, and nothing is
// dropped for it, so a shopper's uploads never pass kMaxUploadBytes together.
TEST_F(DemoProfileTest, APictureTheShoppersSpaceCannotHoldIsRefusedAndDropsNothing) {
    const auto member = store.ownerCheck().shopperOfToken(DemoSignIn::kMemberToken);
    ASSERT_TRUE(member);
    const auto keep = [&](std::size_t bytes, char mark) {
        return base::Json::parse(shop->profile().keep(*member, std::string(bytes, mark), true).body);
    };
    const base::Json older = keep(1024, 'o');
    ASSERT_EQ(older.value("code", 0), 1);
    const base::Json whole = keep(DemoProfile::kMaxUploadBytes + 1, 'w');
    EXPECT_EQ(whole.value("code", 0), 1013);
    EXPECT_EQ(whole.value("message", ""), DemoProfile::kPictureTooLargeText);

    // The avatar stays: beside it, a picture gets only the rest of the space.
    const std::size_t avatarBytes = DemoProfile::kMaxUploadBytes / 2;
    const base::Json avatar = keep(avatarBytes, 'a');
    ASSERT_EQ(postSigned("user/update", {{"access_token", DemoSignIn::kMemberToken},
                                         {"avatar", server->rootUrl() + uploadedPath(avatar)}})
                  .value("code", 0),
              1);
    EXPECT_EQ(keep(DemoProfile::kMaxUploadBytes - avatarBytes + 1, 'x').value("code", 0), 1013);
    EXPECT_EQ(client->Get(uploadedPath(older))->status, 200) << "nothing was dropped for a picture refused";
    EXPECT_EQ(keep(DemoProfile::kMaxUploadBytes - avatarBytes, 'y').value("code", 0), 1);
    EXPECT_EQ(client->Get(uploadedPath(older))->status, 404) << "the oldest made room";
    EXPECT_EQ(client->Get(uploadedPath(avatar))->status, 200);
}

// Both upload routes keep a picture only for the signed-in shopper whose token sent it; a guest, and a request that
// names no shopper, is asked to sign in and nothing of it is served. Each upload's address is a name of 128 random bits, none
// to be told from another's.
TEST_F(DemoProfileTest, AnUploadIsKeptForItsShopperAtAnAddressNobodyCanGuess) {
    const std::string second =
        dataOf("user/verify_code", {{"mobile", "13900139000"}, {"code", DemoSignIn::kDemoCode}}).value("access_token", "");
    std::set<std::string> served;
    for (const char* route : {"image/upload", "optometry/image/upload"}) {
        SCOPED_TRACE(route);
        for (const auto& token : {std::optional<std::string>(), std::optional<std::string>(""),
                                  std::optional<std::string>("0"), std::optional<std::string>("3f9c2a7e5b1d4086"),
                                  std::optional<std::string>(newGuestToken())}) {
            const base::Json refused = uploadAs(route, jpeg(0x112233FF), token);
            EXPECT_EQ(refused.value("code", 0), DemoOwnerCheck::kRefused) << refused.dump();
            EXPECT_EQ(refused.value("message", ""), DemoOwnerCheck::kSignInFirst);
        }
        std::uint32_t colour = 0x3366CCFF;
        for (const std::string& token : {shopperToken(), std::string(DemoSignIn::kMemberToken), second}) {
            const std::string picture = jpeg(colour += 0x100);
            const std::string path = uploadedPath(uploadAs(route, picture, token));
            EXPECT_TRUE(std::regex_match(path, std::regex("/uploads/[0-9a-f]{32}\\.jpg"))) << path;
            EXPECT_TRUE(served.insert(path).second) << "an address of its own";
            const auto back = client->Get(path);
            ASSERT_TRUE(back);
            EXPECT_TRUE(samePicture(back->body, picture));
        }
    }
    // Nothing else below the uploads' path is served: not a number, not a neighbour of a name handed out.
    std::string neighbour = *served.begin();
    char& digit = neighbour[std::string(DemoProfile::kUploadsPath).size()];
    digit = digit == '0' ? '1' : '0';
    for (const std::string& guess : {std::string("/uploads/1.jpg"), std::string("/uploads/2.png"), neighbour}) {
        EXPECT_EQ(status(guess), 404) << guess;
    }
}

// One shopper's uploads never push out another's: each keeps their own kMaxUploads, their newest making room by
// dropping their own oldest, and never the upload their profile shows as the avatar.
TEST_F(DemoProfileTest, OneShoppersUploadsNeverPushOutAnothersNorTheirOwnAvatar) {
    const std::string member = DemoSignIn::kMemberToken;
    const std::string avatar = uploadedPath(uploadAs("image/upload", jpeg(0xAA0000FF), member));
    ASSERT_EQ(postSigned("user/update", {{"access_token", member}, {"avatar", server->rootUrl() + avatar}}).value("code", 0), 1);
    const std::string memberPhoto = uploadedPath(uploadAs("optometry/image/upload", jpeg(0xAA1100FF), member));

    // Two other members upload past their bound, on both routes.
    const std::string second =
        dataOf("user/verify_code", {{"mobile", "13900139000"}, {"code", DemoSignIn::kDemoCode}}).value("access_token", "");
    for (const std::string& token : {shopperToken(), second}) {
        std::vector<std::string> own;
        for (std::size_t n = 0; n <= DemoProfile::kMaxUploads; ++n) {
            own.push_back(uploadedPath(
                uploadAs(n % 2 ? "image/upload" : "optometry/image/upload", jpeg(0x00AA00FF + (n << 8)), token)));
        }
        EXPECT_EQ(status(own.front()), 404) << "their own oldest made room";
        for (std::size_t n = 1; n < own.size(); ++n) EXPECT_EQ(status(own[n]), 200) << n;
    }
    EXPECT_EQ(status(avatar), 200) << "the member's avatar stays";
    EXPECT_EQ(status(memberPhoto), 200) << "and so does the member's photo";

    // The member's own newer uploads drop the member's oldest, but not the avatar the profile shows.
    std::vector<std::string> newer;
    for (std::size_t n = 0; n < DemoProfile::kMaxUploads; ++n) {
        newer.push_back(uploadedPath(uploadAs("image/upload", jpeg(0x0000AAFF + (n << 16)), member)));
    }
    EXPECT_EQ(status(avatar), 200);
    EXPECT_EQ(status(memberPhoto), 404);
    EXPECT_EQ(status(newer.front()), 404) << "kMaxUploads with the avatar";
    for (std::size_t n = 1; n < newer.size(); ++n) EXPECT_EQ(status(newer[n]), 200) << n;
}

// All the shoppers' uploads together are bounded (kMaxShopUploadBytes, the bound the shop runs with): an upload past
// it is refused with a message and nothing anyone kept is dropped for it, while a shopper at their own bound still
// replaces their own oldest.
TEST_F(DemoProfileTest, AllTheShoppersUploadsTogetherAreBoundedAndNothingKeptIsDroppedForIt) {
    // Photos of 10 MiB, three to a shopper (their own bound is kMaxUploadBytes), until the shop is full; kept as the
    // uploads make them (`keep`).
    const std::size_t photoBytes = 10 * 1024 * 1024;
    ASSERT_LE(3 * photoBytes, DemoProfile::kMaxUploadBytes);
    ASSERT_GT(4 * photoBytes, DemoProfile::kMaxUploadBytes);
    const std::string bytes(photoBytes, 'p');
    DemoOwnerCheck& owners = store.ownerCheck();
    std::vector<std::pair<DemoShopper, std::string>> kept; // each shopper's first upload
    std::size_t total = 0;
    std::optional<DemoShopper> last;
    base::Json refused;
    for (int n = 0; refused.is_null(); ++n) {
        ASSERT_LT(n, 100) << "the shop took every upload";
        const auto member = shop->members().signInWithMobile("1360000" + std::to_string(1000 + n));
        ASSERT_TRUE(member);
        last = owners.shopperOfToken(member->record.value("access_token", ""));
        ASSERT_TRUE(last);
        for (int photo = 0; photo < 3; ++photo) {
            const auto reply = base::Json::parse(shop->profile().keep(*last, bytes, true).body);
            if (reply.value("code", 0) != 1) {
                refused = reply;
                break;
            }
            total += photoBytes;
            if (photo == 0) kept.emplace_back(*last, uploadedPath(reply));
        }
    }
    EXPECT_EQ(refused.value("code", 0), 1013);
    EXPECT_EQ(refused.value("message", ""), DemoProfile::kStoreFullText);
    EXPECT_LE(total, DemoProfile::kMaxShopUploadBytes);
    EXPECT_GT(total + photoBytes, DemoProfile::kMaxShopUploadBytes);
    for (const auto& [shopper, path] : kept) {
        const auto head = client->Head(path);
        EXPECT_TRUE(head && head->status == 200) << path << " was dropped";
    }
    ASSERT_FALSE(kept.empty());
    // The first shopper, at their own bound, replaces their own oldest: the shop keeps no more than before.
    const auto replaced = base::Json::parse(shop->profile().keep(kept.front().first, bytes, true).body);
    EXPECT_EQ(replaced.value("code", 0), 1) << replaced.dump();
    const auto head = client->Head(kept.front().second);
    EXPECT_TRUE(head && head->status == 404);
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
    EXPECT_EQ(dataOf("share/list", {{"last_id", "0"}, {"page_size", "20"}}).size(), 0u) << "another shopper shared nothing";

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
