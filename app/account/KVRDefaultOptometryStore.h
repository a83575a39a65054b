#pragma once

#include <filesystem>
#include <memory>

class KVROptometry;

// The app-wide default prescription: one record archived as the root of "KVROptometry" in the caches folder. The
// prescription list sets it, the glasses page reads it, and the default-address loader fills it after sign-in;
// it lives here, below both, so neither links the other. It is one user's data: a change of user clears it.
class KVRDefaultOptometryStore {
public:
    static constexpr const char* kFileName = "KVROptometry";

    static std::filesystem::path getTheDefaultOptometryPath();
    // The stored record, or nothing when the file is missing, unreadable, larger than a reply (then set aside
    // unread) or holds an empty root.
    static std::shared_ptr<KVROptometry> defaultOptometry();
    // Replaces the stored record; nothing writes an empty root, after which defaultOptometry() gives nothing. A
    // record larger than a reply is not stored (false), and the previous file stays.
    static bool storeDefaultOptometry(const std::shared_ptr<KVROptometry>& optometry);
};
