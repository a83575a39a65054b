#include "app/launch/KVRObjectStore.h"

#include <string>

#include <sqlite3.h>

#include "app/api/ApiLog.h"
#include "app/kit/TTCacheUtil.h"
#include "platform/base/PrivateFiles.h"

KVRObjectStore::~KVRObjectStore() {
    if (database_ != nullptr) sqlite3_close(database_);
}

std::filesystem::path KVRObjectStore::storeURL() { return TTCacheUtil::documentDirectory() / kStoreFileName; }

bool KVRObjectStore::persistentStoreCoordinator() {
    if (triedToOpen_) return opened_;
    triedToOpen_ = true;
    const auto path = storeURL();
    std::error_code ignored;
    // Private before SQLite opens it, so that its journals are private too; never through a link.
    base::PrivateFiles::makeFolders(path.parent_path(), &ignored);
    const auto prepared = base::PrivateFiles::prepareDatabase(path, &ignored);
    int status = prepared ? sqlite3_open_v2(prepared->c_str(), &database_,
                                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr)
                          : SQLITE_CANTOPEN;
    // Reading the schema version proves the file is a database without writing to it.
    if (status == SQLITE_OK) status = sqlite3_exec(database_, "PRAGMA schema_version;", nullptr, nullptr, nullptr);
    if (status != SQLITE_OK) {
        const std::string underlying = database_ != nullptr ? sqlite3_errmsg(database_) : sqlite3_errstr(status);
        // The app's own error, with SQLite's text about the file (which may name its path) as an outside text.
        ApiLog::write(base::LogLine("Unresolved error Error Domain=")
                          .ownWords(kErrorDomain)
                          .words(" Code=")
                          .ownWords(std::to_string(kErrorCode))
                          .words(" \"")
                          .ownWords(kErrorDescription)
                          .words("\", {NSLocalizedFailureReason = \"")
                          .ownWords(kErrorReason)
                          .words("\"; NSUnderlyingError =")
                          .text(underlying)
                          .words("}"));
        if (database_ != nullptr) sqlite3_close(database_);
        database_ = nullptr;
        return false;
    }
    opened_ = true;
    return true;
}

void KVRObjectStore::saveContext() {
    // Building the context opens (and so creates) the store; nothing is ever inserted, so nothing is written.
    managedObjectContext();
}
