#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Json.h"

namespace base {

// The app's small settings store: one binary property list, "<bundle identifier>.plist" in the sandbox's
// Library/Preferences, read on first use and written through (atomically) on every change. Values are JSON
// values of the plist kinds: text, integer, double, bool, array, dictionary, and bytes (JSON binary).
// Thread-safe. A preferences file that cannot be read counts as empty and is left as it is until the first change.
class UserDefaults {
public:
    static UserDefaults& standard();

    // Storing JSON null removes the key.
    void setObject(const Json& value, std::string_view key);
    void setString(std::string_view value, std::string_view key);
    void setInteger(long long value, std::string_view key);
    void setBool(bool value, std::string_view key);
    void setDouble(double value, std::string_view key);
    void setData(std::string_view bytes, std::string_view key);
    void removeObjectForKey(std::string_view key);

    std::optional<Json> objectForKey(std::string_view key) const;
    // A text as it is, a number or flag in its text form ("12", "12.5", "1"); nothing for other kinds.
    std::optional<std::string> stringForKey(std::string_view key) const;
    // The platform's readings of texts and numbers ("12" reads as 12, "YES" as true); 0 / false otherwise.
    long long integerForKey(std::string_view key) const;
    bool boolForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    // Stored bytes; nothing for other kinds.
    std::optional<std::string> dataForKey(std::string_view key) const;
    std::optional<Json> arrayForKey(std::string_view key) const;
    std::optional<Json> dictionaryForKey(std::string_view key) const;
    // Every stored key and value.
    Json dictionaryRepresentation() const;

    // Writes the file again if an earlier write failed; true when the file holds the current values.
    bool synchronize();
    // The preferences file of the current sandbox.
    std::filesystem::path filePath() const;

    // Forgets the in-memory values, so the next use reads the file of the sandbox current at that time.
    void resetForTesting();

private:
    UserDefaults();
    ~UserDefaults();
    void loadLocked() const;
    void changedLocked();
    bool writeLocked();

    mutable std::mutex mutex_;
    mutable bool loaded_ = false;
    mutable std::filesystem::path path_;
    mutable std::unique_ptr<Json> values_; // always an object once loaded
    bool unsaved_ = false;
};

} // namespace base
