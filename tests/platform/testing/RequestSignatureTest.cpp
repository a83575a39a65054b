/*
 * Checks request signing from end to end: a field map is joined into one canonical text, that text
 * is encrypted with AES-256-ECB, and the cipher, as upper-case hex, travels in the map as one more
 * field. The tests follow those stages: the text alone, then `sign` against a cipher made outside
 * this code, then the length of the result, then the verdicts of `verify`. The example fields, key
 * and signature are shared, so changing the key or a field means computing the cipher again.
 */
#include "platform/testing/RequestSignature.h"

#include <gtest/gtest.h>

#include "platform/base/Crypto.h"

namespace {

using Fields = std::map<std::string, std::string>;
using testing::RequestSignature;
using testing::SignatureVerdict;

// 32 characters taken as they are, which gives the 256 bits AES-256 needs; they are not
// hex-decoded first.
constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

// Its canonical text is 61 bytes, which PKCS#7 pads to 64: four blocks, hence the 128 hex
// characters of the signature below.
const Fields kExample = {
    {"page_index", "1"}, {"access_token", "0"}, {"device_id", "D"}, {"platform_name", "apple_X"}};
// AES-256-ECB/PKCS#7 of the example's canonical text under kKey, computed independently with `openssl enc`.
constexpr const char* kExampleSignature =
    "FE0ECD9639013FC45B66E9FF659B3E96E1B8EE9345387E8D2C3867DDCEC3856A"
    "9C70FD02DC5C0381162BC09F3D7512E2542481A52203EFCEE8F8A9DD47D4E954";

// Works on its own copy, so the shared example stays unsigned; a signature already there is
// replaced.
Fields withSignature(Fields fields, const std::string& signature) {
    fields["secret_kvr"] = signature;
    return fields;
}

TEST(RequestSignatureTest, CanonicalTextSortsByteWiseAndKeepsValuesUnescaped) {
    struct Case {
        const char* name;
        Fields fields;
        std::string expected;
    };
    // Byte order puts `B` (0x42) before `_` (0x5F) before `a` (0x61), and a name before a longer
    // one that starts with it.
    const Case cases[] = {
        {"example", kExample, "access_token=0&device_id=D&page_index=1&platform_name=apple_X"},
        {"underscore before lower case", {{"page", "2"}, {"_t", "x"}, {"a", "1"}}, "_t=x&a=1&page=2"},
        {"name before its extension", {{"page_index", "1"}, {"page", "2"}}, "page=2&page_index=1"},
        {"upper case before lower case", {{"b", "1"}, {"B", "2"}}, "B=2&b=1"},
        {"reserved characters unescaped", {{"q", "a&b=c"}, {"r", "x y+z%20"}}, "q=a&b=c&r=x y+z%20"},
        {"Chinese unescaped", {{"name", "张三"}}, "name=张三"},
        {"empty value kept", {{"a", ""}, {"b", "1"}}, "a=&b=1"},
        {"signature field left out", {{"secret_kvr", "ABCD"}, {"x", "1"}}, "x=1"},
        {"no fields", {}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(RequestSignature::canonicalText(c.fields), c.expected) << c.name;
}

TEST(RequestSignatureTest, SignsTheExampleToTheKnownCipherAndVerifiesIt) {
    auto signature = RequestSignature::sign(kExample, kKey);
    ASSERT_TRUE(signature);
    EXPECT_EQ(*signature, kExampleSignature);
    EXPECT_EQ(RequestSignature::verify(withSignature(kExample, *signature), kKey), SignatureVerdict::Valid);

    // Decrypting directly, without `verify`, shows that the cipher holds the canonical text itself
    // and not a digest of it.
    auto plain = base::crypto::aes256EcbDecrypt(*base::crypto::fromHex(*signature), kKey);
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, RequestSignature::canonicalText(kExample));
    // The signature is computed over the other fields only, so signing a signed set gives the same text.
    EXPECT_EQ(RequestSignature::sign(withSignature(kExample, *signature), kKey), signature);
}

TEST(RequestSignatureTest, SignatureLengthGrowsByWholeBlocks) {
    struct Case {
        std::size_t canonicalBytes;
        std::size_t hexCharacters;
    };
    // "k=" plus a value: 15 bytes fit one block; exactly 16 need a whole padding block.
    for (const Case c : {Case{1 + 1, 32}, Case{15, 32}, Case{16, 64}, Case{31, 64}, Case{32, 96}}) {
        // For 16 canonical bytes the value is 14 `v`s; PKCS#7 then adds a block of 16, so 32 bytes
        // give 64 hex characters.
        Fields fields = {{"k", std::string(c.canonicalBytes - 2, 'v')}};
        auto signature = RequestSignature::sign(fields, kKey);
        ASSERT_TRUE(signature);
        EXPECT_EQ(signature->size(), c.hexCharacters) << c.canonicalBytes << " bytes";
        EXPECT_EQ(signature->find_first_not_of("0123456789ABCDEF"), std::string::npos);
    }
}

TEST(RequestSignatureTest, VerifyTellsWhatIsWrong) {
    const std::string good = kExampleSignature;
    auto changed = [](Fields fields, const std::string& key, const std::string& value) {
        fields[key] = value;
        return fields;
    };
    auto without = [](Fields fields, const std::string& key) {
        fields.erase(key);
        return fields;
    };
    std::string lowerCase = good;
    for (auto& c : lowerCase) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    struct Case {
        const char* name;
        Fields fields;
        SignatureVerdict expected;
    };
    // The cut to 48 characters leaves 24 bytes, one and a half blocks. The cut to 64 leaves two
    // whole blocks, but their plaintext ends in `_` (0x5F), which cannot be PKCS#7 padding, so the
    // verdict is Malformed and not Mismatch.
    const Case cases[] = {
        {"valid", withSignature(kExample, good), SignatureVerdict::Valid},
        {"missing", kExample, SignatureVerdict::Missing},
        {"empty", withSignature(kExample, ""), SignatureVerdict::Missing},
        {"not hex", withSignature(kExample, "XY" + good.substr(2)), SignatureVerdict::Malformed},
        {"lower-case hex", withSignature(kExample, lowerCase), SignatureVerdict::Malformed},
        {"odd length", withSignature(kExample, good.substr(1)), SignatureVerdict::Malformed},
        {"not whole blocks", withSignature(kExample, good.substr(0, 48)), SignatureVerdict::Malformed},
        {"last block cut off", withSignature(kExample, good.substr(0, 64)), SignatureVerdict::Malformed},
        {"tampered field", withSignature(changed(kExample, "page_index", "2"), good), SignatureVerdict::Mismatch},
        {"extra field", withSignature(changed(kExample, "coupon", "1"), good), SignatureVerdict::Mismatch},
        {"dropped field", withSignature(without(kExample, "device_id"), good), SignatureVerdict::Mismatch},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RequestSignature::verify(c.fields, kKey), c.expected)
            << c.name << ": " << testing::toString(RequestSignature::verify(c.fields, kKey));
    }
}

TEST(RequestSignatureTest, AnotherKeyDoesNotVerify) {
    auto signature = RequestSignature::sign(kExample, kKey);
    ASSERT_TRUE(signature);
    // A wrong key may break the padding or yield other text, so Malformed and Mismatch are both
    // accepted.
    auto verdict = RequestSignature::verify(withSignature(kExample, *signature), "fedcba9876543210fedcba9876543210");
    EXPECT_NE(verdict, SignatureVerdict::Valid);
    EXPECT_NE(verdict, SignatureVerdict::Missing);
}

} // namespace
