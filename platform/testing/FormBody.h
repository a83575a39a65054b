#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace testing {

// The fields of a form that a request's body carries, read where they stand: a url-encoded body ("a=1&b=%26") or a
// multipart/form-data one, whose parts are text fields unless they name a file (even an empty name) or carry
// content other than text. A walk goes through the body once and copies none of it, and it stops past
// `fieldsAtMost` fields (or parts): a body of many tiny fields costs what its bytes do, and one field (the
// signature) can be looked for before any other is kept.
class FormBody {
public:
    enum class Kind { UrlEncoded, Multipart };
    // One field or part, as it stands in the body.
    struct Field {
        std::string_view name;    // url-encoded: still escaped
        std::string_view content; // url-encoded: still escaped
        bool isFile = false;
        std::string_view fileName;
        std::string_view contentType;
    };
    enum class Outcome {
        Read,
        Malformed,     // a multipart body without its boundary, not framed by it, or a part's headers past 4 KiB
        TooManyFields, // more than `fieldsAtMost`
    };

    // `contentType` is the body's own: a multipart one names the boundary.
    FormBody(std::string_view body, Kind kind, std::string_view contentType, std::size_t fieldsAtMost);

    // Calls `visit` with each field in the order sent; the walk stops at a fault, after the fields before it.
    Outcome walk(const std::function<void(const Field&)>& visit) const;
    // What a field's name and content say, their escapes decoded.
    std::string name(const Field& field) const;
    std::string content(const Field& field) const;
    // Whether the field's name says `name`, decoding it only where it could.
    bool named(const Field& field, std::string_view name) const;

private:
    Outcome walkUrlEncoded(const std::function<void(const Field&)>& visit) const;
    Outcome walkMultipart(const std::function<void(const Field&)>& visit) const;
    std::string decoded(std::string_view text) const;

    std::string_view body_;
    Kind kind_;
    std::string_view contentType_;
    std::size_t fieldsAtMost_;
};

} // namespace testing
