#include "app/account/KVRDefaultOptometryStore.h"

#include "app/api/records/KVROptometry.h"
#include "app/kit/KeptFile.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Coder.h"
#include "platform/base/Sandbox.h"

std::filesystem::path KVRDefaultOptometryStore::getTheDefaultOptometryPath() {
    return base::sandbox::caches() / kFileName;
}

std::shared_ptr<KVROptometry> KVRDefaultOptometryStore::defaultOptometry() {
    // A record from a reply: read within a reply's bound.
    const auto bytes = KeptFile::read(getTheDefaultOptometryPath(), KeptFile::Holds::Reply);
    return bytes ? base::Coder::unarchive<KVROptometry>(*bytes) : nullptr;
}

bool KVRDefaultOptometryStore::storeDefaultOptometry(const std::shared_ptr<KVROptometry>& optometry) {
    const auto path = getTheDefaultOptometryPath();
    if (!optometry) return base::Coder::archiveNothingToFile(path);
    // Nor is a record kept that would not be read back.
    const std::string bytes = base::Coder::archivedData(*optometry);
    return !bytes.empty() && KeptFile::fits(bytes.size(), KeptFile::Holds::Reply) && base::AtomicFile::write(path, bytes);
}
