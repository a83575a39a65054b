// What a log shows of an address: scheme, host, port and path when the requests' URL parser reads it cleanly, each
// path segment as a word; "<address N>" for any address it reads otherwise; never user info, query or fragment.

#include <gtest/gtest.h>

#include <string>

#include "platform/base/LogMasking.h"

namespace {

using base::LogMasking;

std::string addressOf(const std::string& text) { return "<address " + std::to_string(text.size()) + ">"; }

TEST(LoggedAddressTest, ACleanAddressShowsSchemeHostPortAndPath) {
    const struct {
        const char* address;
        const char* logged;
    } cases[] = {
        {"https://api.kelvora.example/api/order/list", "https://api.kelvora.example/api/order/list"},
        {"https://api.kelvora.example", "https://api.kelvora.example"},
        {"http://127.0.0.1:8080/images/banner1.png", "http://127.0.0.1:8080/images/banner1.png"},
        {"HTTPS://M.Kelvora.example/P", "https://M.Kelvora.example/P"},
        {"https://[::1]:8443/p", "https://[::1]:8443/p"},
        {"https://m.kelvora.example/商品/眼镜", "https://m.kelvora.example/商品/眼镜"},
        {"alipays://platformapi/startapp?appId=20000067&url=x", "alipays://platformapi/startapp"},
        // User info, query and fragment never show, whatever they hold.
        {"https://user:S3CR3T@h.example/p?token=S3CR3T#S3CR3T", "https://h.example/p"},
        {"https://user:a%2Fb@h.example/p", "https://h.example/p"},
        {"https://user:a%3Fb@h.example/p", "https://h.example/p"},
        {"https://user:a%23b@h.example/p", "https://h.example/p"},
        {"https://user@h.example:8080/", "https://h.example:8080/"},
        // Each segment is a word: other characters show its size, long runs of digits are masked.
        {"https://h.example/a%20b/c", "https://h.example/<text 5>/c"},
        {"https://h.example/cart;jsessionid=S3CR3T/x", "https://h.example/<text 22>/x"},
        {"https://h.example/u/13812345678", "https://h.example/u/138****5678"},
        {"https://h.example/reset/dGhpcyBpcyBhIHNlY3JldCB0b2tlbg", "https://h.example/reset/<text 30>"},
        {"https://13812345678.example/p", "https://138****5678.example/p"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(LogMasking::address(c.address), c.logged);
    }
}

// An address nested in another's path is read by the same word rule: the inner number never shows whole, the inner
// user info never shows.
TEST(LoggedAddressTest, AnAddressInAnothersPathIsReadByItsOwnRule) {
    EXPECT_EQ(LogMasking::address("https://a.example/r/tel://13812345678"), "https://a.example/r/<text 4>//138****5678");
    const std::string nested = LogMasking::address("https://a.example/r/https://user:S3CR3T@b.example/p");
    EXPECT_EQ(nested.find("S3CR3T"), std::string::npos) << nested;
    EXPECT_EQ(LogMasking::text("see https://a.example/r/tel://13812345678 now"),
              "see https://a.example/r/<text 4>//138****5678 now");
}

// Whatever curl reads leniently is not clean: the address shows only its size.
TEST(LoggedAddressTest, AnAddressReadAnyOtherWayShowsItsSize) {
    const char* const unclean[] = {
        "https:use\nr:S3CR3T@h/p",        // a line break inside
        "http:/user:S3CR3T@h/p",          // one slash
        "https:///user:S3CR3T@h/p",       // three slashes
        "https:\\\\user:S3CR3T@h/p",      // backslashes for slashes
        "https:\\x2F\\x2Fuser:S3CR3T@h/p", // escaped slashes
        "https://user:S3CR3T/x@h/p",      // a user info another reading ends later
        "https://u:1/S3CR3T@h/p",
        "https://a@b:S3CR3T@h/p",
        "https://h.example/p?e=a@S3CR3T", // "@" after the host
        "https://h:/p",                   // an empty port
        "https://h:0080/p",               // a port curl rewrites
        "https://0x7f.1/p",               // a host curl rewrites
        "https://h.example/p q",          // a blank
        "//h.example/p",                  // no scheme
        "mailto:a@b.example",             // no "//"
        "tel:13812345678",
        "https://user:S3CR3T@",           // no host
        "",
        "not an address",
    };
    for (const char* text : unclean) {
        SCOPED_TRACE(text);
        EXPECT_EQ(LogMasking::address(text), addressOf(text));
    }
}

// A text cut inside an address: a host that reaches the cut may have lost its end or the "@" that made it user
// info, and the last segment may be a piece of a token.
TEST(LoggedAddressTest, AnAddressReachingTheCutShowsNoPieceOfWhatWasCut) {
    EXPECT_EQ(LogMasking::text("see https://user:12@h.example/p", 19), "see <address 15>… (12 bytes left out)");
    EXPECT_EQ(LogMasking::text("see https://h.example/reset/abcdef", 31), "see https://h.example/reset/<text 3>… (3 bytes left out)");
    EXPECT_EQ(LogMasking::text("see https://h.example/p?t=SECRET", 28), "see https://h.example/p… (4 bytes left out)");
}

} // namespace
