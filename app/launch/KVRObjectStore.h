#pragma once

#include <filesystem>

struct sqlite3;

// The app's object store: an SQLite store "Kelvora.sqlite" in the documents folder that no code puts anything
// in. It is opened on first use (the save at termination), which creates the file; nothing is ever written.
class KVRObjectStore {
public:
    static constexpr const char* kStoreFileName = "Kelvora.sqlite";
    static constexpr const char* kErrorDomain = "YOUR_ERROR_DOMAIN";
    static constexpr int kErrorCode = 9999;
    static constexpr const char* kErrorDescription = "Failed to initialize the application's saved data";
    static constexpr const char* kErrorReason = "There was an error creating or loading the application's saved data.";

    KVRObjectStore() = default;
    ~KVRObjectStore();
    KVRObjectStore(const KVRObjectStore&) = delete;
    KVRObjectStore& operator=(const KVRObjectStore&) = delete;

    static std::filesystem::path storeURL();

    // Opens the store once; false (logged) when the file cannot be opened or is not an SQLite database, which is
    // then left as it is.
    bool persistentStoreCoordinator();
    // A context exists only over an opened store.
    bool managedObjectContext() { return persistentStoreCoordinator(); }
    // Nothing is ever inserted, so there is never anything to save.
    bool hasChanges() const { return false; }
    void saveContext();

private:
    sqlite3* database_ = nullptr;
    bool opened_ = false;
    bool triedToOpen_ = false;
};
