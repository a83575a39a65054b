// The web page's command bridge on its own: which command a URL names, its checked arguments, and which origins
// may reach the native screens.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/home/KVRWebCommand.h"
#include "app/kit/KVRBuildSettings.h"

namespace {

using Name = KVRWebCommandName;

std::string pageWith(const std::string& command, const std::string& data) {
    return "https://m.kelvora.example/act/" + command + "?" + data;
}

struct UrlCase {
    const char* label;
    std::string url;
    std::optional<Name> name; // nothing: an ordinary page
    bool runnable;
};

TEST(WebCommandBridge, UrlsNameTheirCommandAndCheckTheirArguments) {
    const std::vector<UrlCase> cases = {
        {"product", pageWith("kvr_client_product_detail", "data=%7B%22params%22%3A%7B%22product_id%22%3A12%7D%7D"),
         Name::ProductDetail, true},
        {"product id as digits", pageWith("kvr_client_product_detail", R"(data={"params":{"product_id":"12"}})"),
         Name::ProductDetail, true},
        {"product id in an array", pageWith("kvr_client_product_detail", R"(data={"params":{"product_id":[12]}})"),
         Name::ProductDetail, false},
        {"product id negative", pageWith("kvr_client_product_detail", R"(data={"params":{"product_id":-3}})"),
         Name::ProductDetail, false},
        {"product id letters", pageWith("kvr_client_product_detail", R"(data={"params":{"product_id":"12a"}})"),
         Name::ProductDetail, false},
        {"spike list", pageWith("kvr_client_product_spikelist", R"(data={"params":{"spiker_id":7}})"),
         Name::SpikeList, true},
        {"function list without data", pageWith("kvr_client_product_functionmore", ""), Name::FunctionMore, true},
        {"function", pageWith("kvr_client_product_functiondetail", R"(data={"params":{"function_id":"203"}})"),
         Name::FunctionDetail, true},
        {"function id beyond 64 bits",
         pageWith("kvr_client_product_functiondetail", R"(data={"params":{"function_id":"99999999999999999999"}})"),
         Name::FunctionDetail, false},
        {"theme list", pageWith("kvr_client_product_thememore", ""), Name::ThemeMore, true},
        {"theme", pageWith("kvr_client_product_themedetail", R"(data={"params":{"theme_id":301,"theme_name":"复古"}})"),
         Name::ThemeDetail, true},
        {"theme name a number: opened without a name",
         pageWith("kvr_client_product_themedetail", R"(data={"params":{"theme_id":301,"theme_name":5}})"),
         Name::ThemeDetail, true},
        {"theme without an id", pageWith("kvr_client_product_themedetail", R"(data={"params":{"theme_name":"复古"}})"),
         Name::ThemeDetail, false},
        {"new-user offers", pageWith("kvr_client_product_new_user", R"(data={"params":{"activity_id":4}})"),
         Name::NewUser, true},
        {"accessory list", pageWith("kvr_client_product_merchandisemore", ""), Name::MerchandiseMore, true},
        {"share",
         pageWith("kvr_client_share",
                  R"(data={"params":{"icon":"https://img.kelvora.example/i.png","title":"T","description":"D","share_url":"https://m.kelvora.example/s"}})"),
         Name::Share, true},
        // A share needs no key: a value of another kind, or a link that is no web page, counts as missing.
        {"share to a script link",
         pageWith("kvr_client_share", R"j(data={"params":{"title":"T","share_url":"javascript:alert(1)"}})j"),
         Name::Share, true},
        {"share with a title object", pageWith("kvr_client_share", R"(data={"params":{"title":{"a":1}}})"), Name::Share,
         true},
        {"share without params", pageWith("kvr_client_share", R"(data={"title":"T"})"), Name::Share, true},
        {"share without data", pageWith("kvr_client_share", ""), Name::Share, true},
        {"login", pageWith("kvr_client_login", ""), Name::Login, true},
        {"the first name in the table wins",
         pageWith("kvr_client_share", R"(x=kvr_client_product_detail&data={"params":{"product_id":1}})"),
         Name::ProductDetail, true},
        {"a name in a query value", "https://m.kelvora.example/p?from=kvr_client_login", Name::Login, true},
        {"look-alike", "https://m.kelvora.example/kvr_client_produc_detail?data={}", std::nullopt, false},
        {"upper case is another name", "https://m.kelvora.example/KVR_CLIENT_LOGIN", std::nullopt, false},
        // The argument follows the first "data=" wherever it stands, inside another name too.
        {"data= ending another name",
         pageWith("kvr_client_product_detail", R"(metadata={"params":{"product_id":12}})"), Name::ProductDetail,
         true},
        {"a later data= is not looked at",
         pageWith("kvr_client_product_detail", R"(metadata=1&data={"params":{"product_id":12}})"),
         Name::ProductDetail, false},
        {"data in the fragment", "https://m.kelvora.example/kvr_client_product_spikelist#data={\"params\":{\"spiker_id\":1}}",
         Name::SpikeList, true},
        {"broken percent escape", pageWith("kvr_client_product_detail", "data=%7B%22params%2"), Name::ProductDetail,
         false},
        {"broken escape, key-less command still runs", pageWith("kvr_client_login", "data=%ZZ"), Name::Login, true},
        {"not JSON", pageWith("kvr_client_product_detail", "data=product_id=12"), Name::ProductDetail, false},
        {"argument an array", pageWith("kvr_client_product_detail", R"(data=[{"params":{"product_id":12}}])"),
         Name::ProductDetail, false},
        {"params an array", pageWith("kvr_client_product_detail", R"(data={"params":[{"product_id":12}]})"),
         Name::ProductDetail, false},
        {"no params", pageWith("kvr_client_product_detail", R"(data={"product_id":12})"), Name::ProductDetail, false},
        {"ordinary page", "https://m.kelvora.example/act/summer.html?data={}", std::nullopt, false},
        // A page's argument is read with the bounds of a reply: nesting past them is no argument.
        {"argument nested too deep",
         pageWith("kvr_client_product_detail",
                  R"(data={"params":{"product_id":12,"x":)" + std::string(600, '[') + std::string(600, ']') + "}}"),
         Name::ProductDetail, false},
        {"argument cut by a NUL", pageWith("kvr_client_product_detail", R"(data={"params":{"product_id":12}}%00)"),
         Name::ProductDetail, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto command = KVRWebCommandBridge::commandInURL(c.url);
        ASSERT_EQ(command.has_value(), c.name.has_value());
        if (!command) continue;
        EXPECT_EQ(command->name, *c.name);
        EXPECT_EQ(command->runnable, c.runnable);
    }
}

TEST(WebCommandBridge, ArgumentsKeepTheirValues) {
    auto product = KVRWebCommandBridge::commandInURL(
        pageWith("kvr_client_product_detail", R"(data={"params":{"product_id":"0012","isMerchandise":1}})"));
    ASSERT_TRUE(product);
    EXPECT_EQ(product->productId, "0012");
    EXPECT_TRUE(product->isMerchandise);
    // "isMerchandise" is read for its integer value; a list or an object counts as missing (the glasses page).
    const std::vector<std::pair<std::string, bool>> flags = {
        {"0", false}, {"1", true},  {"true", true},  {"\"1\"", true},   {"\"abc\"", false},
        {"0.5", false}, {"2.5", true}, {"[1]", false}, {"{\"a\":1}", false}, {"null", false}};
    for (const auto& [flag, accessory] : flags) {
        auto opened = KVRWebCommandBridge::commandInURL(pageWith(
            "kvr_client_product_detail", R"(data={"params":{"product_id":12,"isMerchandise":)" + flag + "}}"));
        ASSERT_TRUE(opened) << flag;
        EXPECT_TRUE(opened->runnable) << flag;
        EXPECT_EQ(opened->isMerchandise, accessory) << flag;
    }
    auto theme = KVRWebCommandBridge::commandInURL(
        pageWith("kvr_client_product_themedetail", R"(data={"params":{"theme_id":"301"}})"));
    EXPECT_EQ(theme->themeId, "301");
    EXPECT_FALSE(theme->themeName);
    auto numberName = KVRWebCommandBridge::commandInURL(
        pageWith("kvr_client_product_themedetail", R"(data={"params":{"theme_id":301,"theme_name":5}})"));
    EXPECT_FALSE(numberName->themeName);
    // A share keeps its texts and web links; what is of another kind, or no web link, is missing.
    auto share = KVRWebCommandBridge::commandInURL(pageWith(
        "kvr_client_share",
        R"j(data={"params":{"icon":"file:///etc/passwd","title":"夏日","description":7,"share_url":"javascript:x()"}})j"));
    ASSERT_TRUE(share && share->runnable);
    EXPECT_EQ(share->title, "夏日");
    EXPECT_FALSE(share->description);
    EXPECT_FALSE(share->icon);
    EXPECT_FALSE(share->shareUrl);
    auto linked = KVRWebCommandBridge::commandInURL(pageWith(
        "kvr_client_share",
        R"(data={"params":{"icon":"https://img.kelvora.example/i.png","share_url":"https://m.kelvora.example/s"}})"));
    EXPECT_EQ(linked->icon, "https://img.kelvora.example/i.png");
    EXPECT_EQ(linked->shareUrl, "https://m.kelvora.example/s");
    auto offers = KVRWebCommandBridge::commandInURL(
        pageWith("kvr_client_product_new_user", R"(data={"params":{"activity_id":"9007199254740993"}})"));
    EXPECT_EQ(offers->activityId, 9007199254740993LL);
    // Everything after "data=" is the argument, further parameters included: here they break the JSON.
    auto trailing = KVRWebCommandBridge::commandInURL(
        pageWith("kvr_client_product_spikelist", R"(data={"params":{"spiker_id":1}}&from=app)"));
    EXPECT_FALSE(trailing->runnable);
}

TEST(WebCommandBridge, OnlyTheShopsMainFramePagesReachTheNativeScreens) {
    const std::vector<std::string> hosts = {"m.kelvora.example", "www.kelvora.example", "127.0.0.1"};
    const std::vector<std::string> plainHttp = {"127.0.0.1"};
    const std::string command = "https://m.kelvora.example/x?kvr_client_login";
    struct Origin {
        const char* label;
        std::string request;
        std::string document;
        bool mainFrame;
        bool obeyed;
    };
    const std::vector<Origin> origins = {
        {"allowed https main frame", command, "https://m.kelvora.example/act.html", true, true},
        {"host compared without case and port", command, "https://M.Kelvora.Example:8443/act.html", true, true},
        {"plain http on an allowed host", command, "http://www.kelvora.example/act.html", true, false},
        {"a plain http command link from an allowed page", "http://m.kelvora.example/x?kvr_client_login",
         "https://m.kelvora.example/act.html", true, false},
        {"the first page is a plain http command", "http://m.kelvora.example/x?kvr_client_login", "", true, false},
        {"plain http of the loopback shop named for it", "http://127.0.0.1:8080/x?kvr_client_login",
         "http://127.0.0.1:8080/act.html", true, true},
        {"https of the loopback shop", "https://127.0.0.1/x?kvr_client_login", "https://127.0.0.1/act.html", true,
         true},
        {"plain http of another loopback name", "http://localhost/x?kvr_client_login", "http://localhost/a", true,
         false},
        {"a command with a scheme of its own from an allowed page", "kvrclient://kvr_client_login",
         "https://m.kelvora.example/act.html", true, true},
        {"the first page is the command itself", command, "", true, true},
        {"inner frame", command, "https://m.kelvora.example/act.html", false, false},
        {"other host", command, "https://evil.example/act.html", true, false},
        {"plain http of another host", command, "http://evil.example/act.html", true, false},
        {"look-alike host", command, "https://m.kelvora.example.evil.example/a", true, false},
        {"user part naming the shop", command, "https://m.kelvora.example@evil.example/a", true, false},
        {"command on another host from an allowed page", "https://evil.example/x?kvr_client_login",
         "https://m.kelvora.example/act.html", true, false},
        {"redirected to another host", "https://evil.example/x?kvr_client_login", "https://evil.example/start", true,
         false},
        {"a page of another scheme", "kvrclient://kvr_client_login", "file:///tmp/a.html", true, false},
        {"no page and no web URL", "kvrclient://kvr_client_login", "", true, false},
    };
    for (const auto& o : origins) {
        SCOPED_TRACE(o.label);
        EXPECT_EQ(KVRWebCommandBridge::mayObey(o.request, o.document, o.mainFrame, hosts, plainHttp), o.obeyed);
    }
}

TEST(WebCommandBridge, AllowedHostsAreABuildSettingWithAnOverride) {
    ::unsetenv(KVRBuildSettings::kWebCommandHostsVariable);
    const auto built = KVRBuildSettings::webCommandHosts();
    EXPECT_NE(std::find(built.begin(), built.end(), "m.kelvora.example"), built.end());
    EXPECT_TRUE(KVRBuildSettings::webCommandPlainHttpHosts().empty()) << "the build's list is https only";
    ::setenv(KVRBuildSettings::kWebCommandHostsVariable, "Shop.Example, 127.0.0.1 LocalHost", 1);
    EXPECT_EQ(KVRBuildSettings::webCommandHosts(),
              (std::vector<std::string>{"shop.example", "127.0.0.1", "localhost"}));
    EXPECT_EQ(KVRBuildSettings::webCommandPlainHttpHosts(), (std::vector<std::string>{"127.0.0.1", "localhost"}));
    ::unsetenv(KVRBuildSettings::kWebCommandHostsVariable);
}

} // namespace
