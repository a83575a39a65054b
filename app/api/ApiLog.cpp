#include "app/api/ApiLog.h"

#include <array>
#include <iostream>
#include <mutex>

#include <nlohmann/json.hpp>

namespace {

constexpr std::array<std::string_view, 4> kSecretKeys = {"access_token", "user_im_password", "secret_kvr",
                                                         "userIMPassword"};

std::mutex& sinkLock() {
    static std::mutex mutex;
    return mutex;
}

ApiLog::Sink& currentSink() {
    static ApiLog::Sink sink;
    return sink;
}

base::Json maskedValue(const base::Json& value) {
    if (value.is_string()) return "<masked " + std::to_string(value.get_ref<const std::string&>().size()) + ">";
    if (value.is_null()) return value;
    return "<masked>";
}

// Deep copy with the secrets masked; anything nested deeper than parseJson accepts is left out, so neither the
// copy nor the text written from it can recurse without bound.
base::Json maskedCopy(const base::Json& value, std::size_t depth = 0) {
    if (value.is_structured() && depth >= base::kMaxJsonDepth) return "<nested too deeply>";
    if (value.is_object()) {
        base::Json copy = base::Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            const bool secret = ApiLog::isSecretKey(it.key());
            copy[it.key()] = secret ? maskedValue(it.value()) : maskedCopy(it.value(), depth + 1);
        }
        return copy;
    }
    if (value.is_array()) {
        base::Json copy = base::Json::array();
        for (const auto& element : value) copy.push_back(maskedCopy(element, depth + 1));
        return copy;
    }
    return value;
}

} // namespace

void ApiLog::write(std::string_view line) {
    std::lock_guard guard(sinkLock());
    if (currentSink()) {
        currentSink()(std::string(line));
    } else {
        std::clog << line << '\n';
    }
}

void ApiLog::setSink(Sink sink) {
    std::lock_guard guard(sinkLock());
    currentSink() = std::move(sink);
}

bool ApiLog::isSecretKey(std::string_view key) {
    for (auto secret : kSecretKeys)
        if (key == secret) return true;
    return false;
}

base::Json ApiLog::masked(const base::Json& value) { return maskedCopy(value); }

std::string ApiLog::describeMasked(const base::Json& value) { return base::writeJson(maskedCopy(value)); }

std::string ApiLog::summary(const base::Json& value) { return truncated(describeMasked(value)); }

std::string ApiLog::truncated(std::string text) {
    if (text.size() <= kMaxLoggedBytes) return text;
    const std::size_t total = text.size();
    std::size_t cut = kMaxLoggedBytes;
    // Back to the first byte of a UTF-8 sequence, so the line stays valid text.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    text += "… (" + std::to_string(total) + " bytes in all)";
    return text;
}
