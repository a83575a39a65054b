#include "app/account/KVRDefaultOptometryStore.h"

#include "app/api/records/KVROptometry.h"
#include "platform/base/Coder.h"
#include "platform/base/Sandbox.h"

std::filesystem::path KVRDefaultOptometryStore::getTheDefaultOptometryPath() {
    return base::sandbox::caches() / kFileName;
}

std::shared_ptr<KVROptometry> KVRDefaultOptometryStore::defaultOptometry() {
    return base::Coder::unarchiveFromFile<KVROptometry>(getTheDefaultOptometryPath());
}

bool KVRDefaultOptometryStore::storeDefaultOptometry(const std::shared_ptr<KVROptometry>& optometry) {
    const auto path = getTheDefaultOptometryPath();
    return optometry ? base::Coder::archiveToFile(*optometry, path) : base::Coder::archiveNothingToFile(path);
}
