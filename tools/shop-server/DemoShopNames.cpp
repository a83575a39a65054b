#include "tools/shop-server/DemoShopNames.h"

#include <array>
#include <memory>
#include <mutex>

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uspoof.h>

#include "platform/base/IcuStrings.h"
#include "tools/shop-server/DemoGuests.h"
#include "tools/shop-server/DemoMembers.h"

namespace {

// The shop's own name, which any of its names holds.
constexpr std::string_view kShopName = "Kelvora";

// What reads a name as a person sees it. ICU's transliterators are not to be used from two threads at once: the
// readers are made once and used under one lock (names are a few characters long).
class NameReader {
public:
    static NameReader& shared() {
        static NameReader reader;
        return reader;
    }

    // `name` as a person reads it, so that two names a person takes for one read the same:
    // - traditional characters as simplified ones (演示會員 is 演示会员);
    // - Latin letters of other shapes as the plain letter: small capitals, modifier and accented letters (ᴋᴇʟᴠᴏʀᴀ);
    // - compatibility forms as their plain form (full-width, mathematical letters);
    // - look-alike letters and digits of any script as the one ICU's confusable skeleton takes for them (Cyrillic
    //   and Greek look-alikes, 0 for O, I and 1 for l), then letter case folded and folded again;
    // - marks on letters, spaces, punctuation and invisible characters left out.
    icu::UnicodeString read(std::string_view name) {
        icu::UnicodeString text = base::toUnicode(name);
        std::lock_guard lock(mutex_);
        if (simplified_) simplified_->transliterate(text);
        if (plainLatin_) plainLatin_->transliterate(text);
        text = normalized(nfkc_, text);
        text = skeleton(text);
        text = normalized(fold_, text);
        text = skeleton(text);
        text = normalized(fold_, text);
        icu::UnicodeString read;
        for (int32_t at = 0; at < text.length(); at = text.moveIndex32(at, 1)) {
            UChar32 c = text.char32At(at);
            const auto type = u_charType(c);
            if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || u_isUWhiteSpace(c) || u_ispunct(c) ||
                u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) {
                continue;
            }
            // The skeleton's letter for the Cyrillic к and the Greek κ, which read as a small capital K.
            if (c == 0x0138) c = 'k';
            read.append(c);
        }
        return read;
    }

private:
    NameReader() {
        UErrorCode status = U_ZERO_ERROR;
        simplified_.reset(icu::Transliterator::createInstance("Traditional-Simplified", UTRANS_FORWARD, status));
        status = U_ZERO_ERROR;
        plainLatin_.reset(icu::Transliterator::createInstance("Latin-ASCII", UTRANS_FORWARD, status));
        status = U_ZERO_ERROR;
        nfkc_ = icu::Normalizer2::getNFKCInstance(status);
        status = U_ZERO_ERROR;
        fold_ = icu::Normalizer2::getNFKCCasefoldInstance(status);
        status = U_ZERO_ERROR;
        spoof_ = uspoof_open(&status);
        if (U_FAILURE(status)) spoof_ = nullptr;
    }
    ~NameReader() {
        if (spoof_) uspoof_close(spoof_);
    }

    static icu::UnicodeString normalized(const icu::Normalizer2* normalizer, const icu::UnicodeString& text) {
        if (!normalizer) return text;
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString out = normalizer->normalize(text, status);
        return U_SUCCESS(status) ? out : text;
    }

    icu::UnicodeString skeleton(const icu::UnicodeString& text) const {
        if (!spoof_) return text;
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString out;
        uspoof_getSkeletonUnicodeString(spoof_, 0, text, out, &status);
        return U_SUCCESS(status) ? out : text;
    }

    std::mutex mutex_;
    std::unique_ptr<icu::Transliterator> simplified_;
    std::unique_ptr<icu::Transliterator> plainLatin_;
    const icu::Normalizer2* nfkc_ = nullptr;
    const icu::Normalizer2* fold_ = nullptr;
    USpoofChecker* spoof_ = nullptr;
};

} // namespace

bool DemoShopNames::isShops(std::string_view name) {
    NameReader& reader = NameReader::shared();
    const icu::UnicodeString read = reader.read(name);
    if (read.indexOf(reader.read(kShopName)) >= 0) return true;
    const std::array<std::string_view, 2> others = {DemoMembers::kDemoMemberName, DemoGuests::kNickName};
    for (const auto other : others) {
        if (read == reader.read(other)) return true;
    }
    return false;
}
