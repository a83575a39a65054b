#pragma once

#include <sndfile.h>

namespace media {

// The libsndfile functions system sounds are read with, from the library opened the first time a sound is
// registered (with the codec libraries it links), not at start-up. Any thread.
struct SndFile {
#define KELVORA_SNDFILE_FUNCTIONS(X) X(open) X(readf_short) X(close)
#define KELVORA_SNDFILE_DECLARE(name) decltype(&::sf_##name) name = nullptr;
    KELVORA_SNDFILE_FUNCTIONS(KELVORA_SNDFILE_DECLARE)
#undef KELVORA_SNDFILE_DECLARE

    // The functions, with libsndfile loaded on the first call; null when it cannot be (the reason is logged once).
    static const SndFile* load();
};

} // namespace media
