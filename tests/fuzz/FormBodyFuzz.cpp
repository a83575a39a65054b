// Arbitrary bytes through the shop server's reader of form bodies, url-encoded or multipart (boundary "B"), as the
// first byte chooses, with a bound on fields that the second chooses: never a crash, never more fields than the
// bound, fields in the order and at the places they stand in the body, and what they say no longer than the body.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/testing/FormBody.h"

namespace {

void formRequire(bool condition) {
    if (!condition) std::abort();
}

// Whether `part` is a view into `whole`.
bool inside(std::string_view part, std::string_view whole) {
    return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < 2) return 0;
    const bool multipart = bytes[0] % 2 == 1;
    const std::size_t bound = 1 + bytes[1] % 16;
    const std::string_view body(reinterpret_cast<const char*>(bytes) + 2, size - 2);
    using Kind = testing::FormBody::Kind;
    const testing::FormBody form(body, multipart ? Kind::Multipart : Kind::UrlEncoded, "multipart/form-data; boundary=B",
                                 bound);

    std::size_t fields = 0;
    std::size_t said = 0;
    const char* last = body.data();
    const auto outcome = form.walk([&](const testing::FormBody::Field& field) {
        ++fields;
        formRequire(inside(field.name, body) && inside(field.content, body));
        formRequire(inside(field.fileName, body) && inside(field.contentType, body));
        // In the order they stand, none overlapping the one before.
        if (!field.content.empty()) {
            formRequire(field.content.data() >= last);
            last = field.content.data() + field.content.size();
        }
        if (multipart) {
            // A part's content ends where the next delimiter begins.
            const auto end = static_cast<std::size_t>(field.content.data() + field.content.size() - body.data());
            formRequire(body.substr(end).starts_with("\r\n--B"));
        } else {
            formRequire(!field.isFile && field.name.find('&') == std::string_view::npos);
            formRequire(field.content.find('&') == std::string_view::npos);
        }
        said += form.name(field).size() + form.content(field).size();
    });
    formRequire(fields <= bound);
    formRequire(outcome != testing::FormBody::Outcome::TooManyFields || fields == bound);
    formRequire(multipart || outcome != testing::FormBody::Outcome::Malformed);
    formRequire(said <= body.size());

    // A second walk sees the same.
    std::size_t again = 0;
    formRequire(form.walk([&](const testing::FormBody::Field&) { ++again; }) == outcome);
    formRequire(again == fields);
    return 0;
}
