/*
 * Keeps the app's settings as one JSON object in memory, read from the preferences file on first
 * use and written back whole after a change. The typed setters go through setObject() and the
 * typed getters through objectForKey(), which hands out a copy, so conversion happens outside the
 * lock. Methods ending in "Locked" expect the caller to hold mutex_, and loadLocked() has to run
 * before values_ or path_ is used.
 */
#include "platform/base/UserDefaults.h"

#include <nlohmann/json.hpp>

#include "platform/base/AtomicFile.h"
#include "platform/base/Bundle.h"
#include "platform/base/Coder.h"
#include "platform/base/Sandbox.h"
#include "platform/base/ValueReading.h"

namespace base {

namespace {

constexpr const char* kFallbackIdentifier = "com.kelvora.app";

std::filesystem::path preferencesFile() {
    std::string identifier = Bundle::main().bundleIdentifier();
    if (identifier.empty()) identifier = kFallbackIdentifier;
    return sandbox::preferences() / (identifier + ".plist");
}

} // namespace

UserDefaults::UserDefaults() : values_(std::make_unique<Json>(Json::object())) {}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standard() {
    static UserDefaults defaults;
    return defaults;
}

// Reads the file once, until resetForTesting(). The path is settled here too, so a later change of
// the sandbox home is not followed before a reset. A missing file, or one holding something other
// than an object, gives empty settings.
void UserDefaults::loadLocked() const {
    if (loaded_) return;
    loaded_ = true;
    path_ = preferencesFile();
    auto stored = Coder::unarchiveValueFromFile(path_);
    *values_ = (stored && stored->is_object()) ? std::move(*stored) : Json::object();
}

// Empty bytes count as a failed write, and the file is then left untouched. Each write carries the
// whole object, so one success also saves what earlier failures left out.
bool UserDefaults::writeLocked() {
    const std::string bytes = Coder::archivedValueData(*values_);
    unsaved_ = bytes.empty() || !AtomicFile::write(path_, bytes);
    return !unsaved_;
}

void UserDefaults::changedLocked() {
    // A failed write is remembered and retried by synchronize() or the next change.
    writeLocked();
}

void UserDefaults::setObject(const Json& value, std::string_view key) {
    if (value.is_null() || value.is_discarded()) {
        // Null is stored as absence. removeObjectForKey() takes mutex_ itself, so this comes
        // before the lock below.
        removeObjectForKey(key);
        return;
    }
    std::lock_guard lock(mutex_);
    // Loading must come before the change: the write replaces the whole file, and loading
    // afterwards would overwrite the new value.
    loadLocked();
    (*values_)[std::string(key)] = value;
    changedLocked();
}

void UserDefaults::setString(std::string_view value, std::string_view key) {
    setObject(Json(std::string(value)), key);
}

void UserDefaults::setInteger(long long value, std::string_view key) {
    setObject(Json(value), key);
}

void UserDefaults::setBool(bool value, std::string_view key) {
    setObject(Json(value), key);
}

void UserDefaults::setDouble(double value, std::string_view key) {
    setObject(Json(value), key);
}

void UserDefaults::setData(std::string_view bytes, std::string_view key) {
    // Kept as a JSON binary value rather than a string, which is what dataForKey() looks for.
    setObject(Json::binary(Json::binary_t::container_type(bytes.begin(), bytes.end())), key);
}

void UserDefaults::removeObjectForKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    loadLocked();
    // Removing a key that is not there writes nothing.
    if (values_->erase(std::string(key)) > 0) changedLocked();
}

std::optional<Json> UserDefaults::objectForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    loadLocked();
    if (const auto found = values_->find(std::string(key)); found != values_->end()) return *found;
    return std::nullopt;
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
    const auto value = objectForKey(key);
    if (!value) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    if (value->is_boolean()) return value->get<bool>() ? "1" : "0";
    // Tested before the signed case because is_number_integer() is true for unsigned numbers as
    // well; 18446744073709551615 read as long long would come out as -1.
    if (value->is_number_unsigned()) return std::to_string(value->get<unsigned long long>());
    if (value->is_number_integer()) return numberText(value->get<long long>());
    if (value->is_number_float()) return numberText(value->get<double>());
    return std::nullopt;
}

// A missing key reads as 0, just like a stored 0; objectForKey() tells the two apart. The bool and
// double getters work the same way.
long long UserDefaults::integerForKey(std::string_view key) const {
    const auto value = objectForKey(key);
    return value ? integerValue(*value) : 0;
}

bool UserDefaults::boolForKey(std::string_view key) const {
    const auto value = objectForKey(key);
    return value ? boolValue(*value) : false;
}

double UserDefaults::doubleForKey(std::string_view key) const {
    const auto value = objectForKey(key);
    return value ? doubleValue(*value) : 0.0;
}

std::optional<std::string> UserDefaults::dataForKey(std::string_view key) const {
    const auto value = objectForKey(key);
    // A stored string is not converted to bytes; it gives nothing.
    if (!value || !value->is_binary()) return std::nullopt;
    const auto& bytes = value->get_binary();
    return std::string(bytes.begin(), bytes.end());
}

std::optional<Json> UserDefaults::arrayForKey(std::string_view key) const {
    auto value = objectForKey(key);
    return (value && value->is_array()) ? value : std::nullopt;
}

std::optional<Json> UserDefaults::dictionaryForKey(std::string_view key) const {
    auto value = objectForKey(key);
    return (value && value->is_object()) ? value : std::nullopt;
}

Json UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    loadLocked();
    return *values_;
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    loadLocked();
    // Writes only when the last write failed; with nothing outstanding it reports success without
    // touching the file.
    return unsaved_ ? writeLocked() : true;
}

std::filesystem::path UserDefaults::filePath() const {
    std::lock_guard lock(mutex_);
    loadLocked();
    return path_;
}

// Forgets the values in memory, including changes not yet saved, but leaves the file alone. The
// next access works out the path again and reads from there, so a test that has switched the
// sandbox home gets that home's settings.
void UserDefaults::resetForTesting() {
    std::lock_guard lock(mutex_);
    loaded_ = false;
    unsaved_ = false;
    *values_ = Json::object();
    path_.clear();
}

} // namespace base
