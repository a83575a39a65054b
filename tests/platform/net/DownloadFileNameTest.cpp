#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/net/DownloadFileName.h"

namespace {

TEST(DownloadFileNameTest, ContentDispositionFileNameForms) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"attachment; filename=\"code.png\"", "code.png"},
        {"attachment; filename=code.png", "code.png"},
        {"attachment;filename = \"a; b.png\" ; size=3", "a; b.png"},
        {"attachment; filename=\"say \\\"hi\\\".txt\"", "say \"hi\".txt"},
        {"inline; FILENAME=\"upper.png\"", "upper.png"},
        // The extended form wins, whatever the order.
        {"attachment; filename*=UTF-8''%E7%9C%BC%E9%95%9C.png; filename=\"fallback.png\"", "眼镜.png"},
        {"attachment; filename=\"fallback.png\"; filename*=utf-8'en'a%20b.png", "a b.png"},
        // An extended value in a charset we do not read falls back to the plain one.
        {"attachment; filename*=ISO-8859-1''%E4.png; filename=\"plain.png\"", "plain.png"},
        {"attachment; filename*=broken; filename=\"plain.png\"", "plain.png"},
        {"attachment", std::nullopt},
        {"attachment; name=\"field\"", std::nullopt},
        {"", std::nullopt},
        {"attachment; filename=\"unterminated", "unterminated"},
        {";;;=;filename", std::nullopt},
    };
    for (const auto& [header, expected] : cases) EXPECT_EQ(net::contentDispositionFileName(header), expected) << header;
}

TEST(DownloadFileNameTest, SanitisedNamesStayInsideTheirFolder) {
    const std::pair<std::string, std::string> cases[] = {
        {"code.png", "code.png"},
        {"../../etc/passwd", "passwd"},
        {"..\\..\\windows\\win.ini", "win.ini"},
        {"/absolute/path.txt", "path.txt"},
        {"..", "download"},
        {".", "download"},
        {"...hidden", "hidden"},
        {"dir/", "download"},
        {"", "download"},
        {"  spaced name.png  ", "spaced name.png"},
        {std::string("nul\0and\nnewline.png", 19), "nulandnewline.png"},
        {"two..dots.png", "two..dots.png"},
        {"眼镜.png", "眼镜.png"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(net::sanitizedFileName(input), expected) << input;

    // Cut to 255 bytes without splitting a UTF-8 sequence (3 bytes each: 85 characters fit exactly, then 1 byte).
    std::string longName;
    for (int i = 0; i < 100; ++i) longName += "镜";
    const std::string cut = net::sanitizedFileName("a" + longName);
    EXPECT_EQ(cut, "a" + longName.substr(0, 84 * 3));
}

TEST(DownloadFileNameTest, FallsBackToTheUrlsLastPathComponent) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"attachment; filename=\"given.png\"", "http://h/api/app/getVerifyCode", "given.png"},
        {"", "http://h/api/app/getVerifyCode", "getVerifyCode"},
        {"", "http://h/files/a%20b.pdf?x=1#top", "a b.pdf"},
        {"", "http://h/files/..%2F..%2Fsecret", "secret"},
        {"attachment; filename=\"../\"", "http://h/files/real.png", "real.png"},
        {"", "http://h/", "download"},
        {"", "not a url/at all.png?q", "at all.png"},
    };
    for (const auto& [header, url, expected] : cases) EXPECT_EQ(net::downloadFileName(header, url), expected) << url;
}

} // namespace
