#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/RequestSignature.h"

namespace testing {

// One part of a multipart body that carried a file name.
struct RecordedFilePart {
    std::string fieldName;
    std::string fileName;
    std::string contentType;
    std::string bytes;
};

// Everything the shop server received in one request, as the tests need to inspect it.
struct RecordedRequest {
    std::string method;
    // Below the API prefix, without a leading "/" ("user/detail"); for a path outside the prefix, the full path.
    std::string path;
    std::string fullPath;
    std::map<std::string, std::string> query;
    // Form fields of a url-encoded body or the text parts of a multipart body, decoded, in the order sent...
    std::vector<std::pair<std::string, std::string>> formFields;
    // ...and by name (a repeated name keeps its last value, as the signature check sees it).
    std::map<std::string, std::string> form;
    std::vector<RecordedFilePart> files;
    // The body as received; empty for multipart bodies, whose parts are in `form` and `files`. A form refused for its
    // signature (while checking is on) has none of its fields read: only its body, unless multipart, is kept.
    std::string body;
    // Header names in lower case.
    std::map<std::string, std::string> headers;
    // The verdict on every readable POST (also while checking is switched off); nothing for other methods.
    std::optional<SignatureVerdict> signature;

    std::optional<std::string> field(const std::string& name) const {
        auto found = form.find(name);
        if (found == form.end()) return std::nullopt;
        return found->second;
    }
    std::optional<std::string> header(const std::string& lowerCaseName) const {
        auto found = headers.find(lowerCaseName);
        if (found == headers.end()) return std::nullopt;
        return found->second;
    }
    bool isMultipart() const { return header("content-type").value_or("").starts_with("multipart/form-data"); }
};

} // namespace testing
