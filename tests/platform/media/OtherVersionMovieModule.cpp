// A movie module of a later version than the platform's: it answers only to that version, and its table says so.

#include "platform/media/MovieModuleApi.h"

extern "C" __attribute__((visibility("default"))) const KelvoraMovieFunctions* kelvora_movie_module(uint32_t version) {
    static const KelvoraMovieFunctions later{KELVORA_MOVIE_MODULE_VERSION + 1, nullptr, nullptr, nullptr};
    return version == later.version ? &later : nullptr;
}
