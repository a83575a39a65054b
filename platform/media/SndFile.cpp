/*
 * Opens libsndfile at run time and fills a table of its function pointers, all or nothing.
 */
#include "platform/media/SndFile.h"

#include <iostream>
#include <optional>
#include <string>

#include "platform/base/DynamicLibrary.h"
#include "platform/base/LogLine.h"

namespace media {

const SndFile* SndFile::load() {
    // Runs once, even with several threads calling; a failed load is remembered and not tried
    // again.
    static const std::optional<SndFile> sndFile = []() -> std::optional<SndFile> {
        std::string error;
        const auto* library = base::DynamicLibrary::open("libsndfile.so.1", error);
        SndFile functions;
        bool complete = library != nullptr;
// Adds the prefix, so open is looked up as "sf_open"; the first failure skips the rest.
#define KELVORA_SNDFILE_RESOLVE(name) complete = complete && library->resolve(functions.name, "sf_" #name, error);
        KELVORA_SNDFILE_FUNCTIONS(KELVORA_SNDFILE_RESOLVE)
#undef KELVORA_SNDFILE_RESOLVE
        if (!complete) {
            std::cerr << base::LogLine("media: sound files cannot be read:").text(error).str() << "\n";
            return std::nullopt;
        }
        return functions;
    }();
    return sndFile ? &*sndFile : nullptr;
}

} // namespace media
