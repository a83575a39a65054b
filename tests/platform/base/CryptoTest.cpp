/*
 * Checks AES-256-ECB, MD5 and hex helpers against fixed vectors and by round trips. The
 * parameterised suite encrypts each text, compares the upper-case hex with a recorded result, then
 * decrypts the same bytes back. Failure is an empty optional in both AES functions and in fromHex,
 * so tests assert a value before dereferencing or compare the optional itself. One test mixes
 * set-up calls with first uses across threads.
 */
#include "platform/base/Crypto.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using base::crypto::aes256EcbDecrypt;
using base::crypto::aes256EcbEncrypt;
using base::crypto::fromHex;
using base::crypto::hexUpper;
using base::crypto::md5;

// These 32 characters serve as 32 raw key bytes, the full AES-256 key length. Shortening the text
// would silently bring zero padding into the vectors that use it.
constexpr const char* kSigningKey = "3b7e1c9a5d2f4068ae91c7b35d0f6e24";

struct AesCase {
    const char* name;
    std::string plaintext;
    std::string key;
    const char* expectedHex; // from `openssl enc -aes-256-ecb -K <key hex> -nosalt`
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// failure messages instead of a dump of the struct's bytes.
void PrintTo(const AesCase& c, std::ostream* out) {
    *out << c.name;
}

class AesKnownAnswerTest : public ::testing::TestWithParam<AesCase> {};

TEST_P(AesKnownAnswerTest, MatchesOpenSslCommandLine) {
    const AesCase& c = GetParam();
    const auto ciphertext = aes256EcbEncrypt(c.plaintext, c.key);
    ASSERT_TRUE(ciphertext.has_value());
    // The hex check comes before the round trip because encrypt and decrypt could share a mistake
    // and still undo each other.
    EXPECT_EQ(hexUpper(*ciphertext), c.expectedHex);
    // PKCS#7 always adds padding: 16 * (n / 16 + 1) bytes.
    EXPECT_EQ(ciphertext->size(), 16 * (c.plaintext.size() / 16 + 1));

    const auto decrypted = aes256EcbDecrypt(*ciphertext, c.key);
    ASSERT_TRUE(decrypted.has_value());
    EXPECT_EQ(*decrypted, c.plaintext);
}

// ECB encrypts blocks independently, so the second block of the 16-byte case equals the whole
// result for empty text: both are a full padding block under one key. The 61-byte request text
// gives 16 * (61 / 16 + 1) = 64 bytes, hence 128 hex digits. The lambda turns each name into part
// of a test name, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Vectors, AesKnownAnswerTest,
    ::testing::Values(
        AesCase{"FifteenBytesFillOneBlock", "123456789012345", kSigningKey, "379800A7F4E546E8CDB30D4261BC38DF"},
        AesCase{"SixteenBytesGainAWholePaddingBlock", "1234567890123456", kSigningKey,
                "C607D330F1CB61E4FA8B4F54FBD54FA7062A0E006F29879B93A7860732A803ED"},
        AesCase{"EmptyTextIsOnePaddingBlock", "", kSigningKey, "062A0E006F29879B93A7860732A803ED"},
        AesCase{"ChineseTextAsUtf8Bytes", "眼镜店", kSigningKey, "2F5E08C13F21EA14545F35DA268D34D6"},
        AesCase{"ShortKeyIsZeroPadded", "123456789012345", "secret", "63229E8E6ADDB1AFE8EDAE3136AB84CE"},
        AesCase{"LongKeyUsesFirst32Bytes", "abc", std::string(kSigningKey) + "EXTRABYT",
                "3FF619AE77958138F7923034D8EA95E6"},
        AesCase{"RequestCanonicalText", "access_token=0&device_id=D&page_index=1&platform_name=apple_X", kSigningKey,
                "16B530F35D5ABDA0265AD3EA81D8345A8E637C20DC71BD64708C23B3E1FEDB6E"
                "4E0F4F26D4589837D69F8D2ABE62797CD1F20B8932F506EB55C05433FA3912EC"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AesTest, RoundTripsBinaryBytes) {
    std::string bytes;
    // Starts with a NUL and covers each byte value once, so handling the text as a C string
    // anywhere on the way would lose data.
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    const auto ciphertext = aes256EcbEncrypt(bytes, "k");
    ASSERT_TRUE(ciphertext.has_value());
    EXPECT_EQ(aes256EcbDecrypt(*ciphertext, "k"), bytes);
}

TEST(AesTest, DecryptRejectsDataThatIsNotAValidCiphertext) {
    const auto ciphertext = *aes256EcbEncrypt("hello", kSigningKey);
    // Even empty text encrypts to one padding block, so an empty ciphertext cannot be genuine.
    EXPECT_FALSE(aes256EcbDecrypt("", kSigningKey).has_value());
    EXPECT_FALSE(aes256EcbDecrypt(ciphertext.substr(0, 15), kSigningKey).has_value()); // not whole blocks
    EXPECT_FALSE(aes256EcbDecrypt(ciphertext + "x", kSigningKey).has_value());
    // Whole blocks whose last plaintext byte is not valid padding: the first block of a 16-byte text of 'A's.
    const auto badPadding = aes256EcbEncrypt(std::string(16, 'A'), kSigningKey)->substr(0, 16);
    // The last plaintext byte is 'A', 65, while PKCS#7 padding bytes range from 1 to 16.
    EXPECT_FALSE(aes256EcbDecrypt(badPadding, kSigningKey).has_value());
}

TEST(AesTest, DecryptWithTheWrongKeyNeverGivesThePlaintext) {
    const auto ciphertext = *aes256EcbEncrypt("secret message", "right key");
    const auto decrypted = aes256EcbDecrypt(ciphertext, "wrong key");
    // A wrong key can by chance leave valid-looking padding, so both an empty optional and garbled
    // text are accepted; only the original message fails.
    EXPECT_NE(decrypted, std::optional<std::string>("secret message"));
}

TEST(Md5Test, KnownDigests) {
    EXPECT_EQ(hexUpper(md5("")), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(hexUpper(md5("abc")), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(md5("abc").size(), 16u);
}

// The set-up a program does on a thread of its own while other threads already encrypt and digest: every result is
// the one a single thread gets.
TEST(Md5Test, PreparingRacesFirstUsesSafely) {
    std::vector<std::thread> threads;
    std::atomic<int> wrong = 0;
    for (int i = 0; i < 8; ++i) {
        // The index is captured by value because the loop changes it while threads run. Even
        // threads call prepare() first and odd ones go straight to md5, which makes set-up and
        // first use overlap.
        threads.emplace_back([&, i] {
            if (i % 2 == 0) base::crypto::prepare();
            if (hexUpper(md5("abc")) != "900150983CD24FB0D6963F7D28E17F72") ++wrong;
            const auto sealed = aes256EcbEncrypt("kelvora", kSigningKey);
            if (!sealed || aes256EcbDecrypt(*sealed, kSigningKey) != "kelvora") ++wrong;
        });
    }
    // Joining must come before the count is read and before the vector is destroyed, since
    // destroying a joinable std::thread terminates the program.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(HexTest, UpperCaseTwoDigitsPerByteAndBack) {
    EXPECT_EQ(hexUpper(""), "");
    // The explicit length 4 is needed because the leading NUL would otherwise end the string at
    // once.
    EXPECT_EQ(hexUpper(std::string("\x00\x0f\xab\xff", 4)), "000FABFF");
    EXPECT_EQ(fromHex("000fABff"), std::string("\x00\x0f\xab\xff", 4));
    // Empty input is a successful decode to an empty string, distinct from the empty optional that
    // bad input gives.
    EXPECT_EQ(fromHex(""), std::string());
}

TEST(HexTest, FromHexRejectsOddLengthAndNonHexCharacters) {
    // "0" and "abc" fail on odd length; the others have an even length and fail on their
    // characters.
    for (const char* bad : {"0", "abc", "0g", "zz", "12 3", "-1"}) {
        EXPECT_FALSE(fromHex(bad).has_value()) << bad;
    }
}

} // namespace
