// Feeds arbitrary bytes to the keyed-archive reader for every archived record, as one object and as a list, the
// way the cache files are read. Nothing may crash or throw; whatever decodes is archived again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tests/api/AllRecords.h"

namespace {

template <class T>
void readArchive(std::string_view bytes) {
    if (const auto record = base::Coder::unarchive<T>(bytes)) {
        records_testing::archiveRoundTrip(*record);
    }
    if (const auto list = base::Coder::unarchiveList<T>(bytes)) {
        base::Coder::archivedListData(*list);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    readArchive<KVRUser>(bytes);
    readArchive<KVROptometry>(bytes);
    readArchive<KVRProduct>(bytes);
    readArchive<KVROrderItem>(bytes);
    readArchive<KVROrder>(bytes);
    readArchive<KVRAddress>(bytes);
    readArchive<KVRShare>(bytes);
    readArchive<KVRShareItem>(bytes);
    readArchive<KVRImage>(bytes);
    return 0;
}
