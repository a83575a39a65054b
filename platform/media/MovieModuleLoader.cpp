/*
 * Keeps the process's one movie module loader, built on the first call of shared().
 */
#include "platform/media/MovieModuleLoader.h"

namespace media {

MovieModuleLoader::MovieModuleLoader()
    : loader_(kFileName, KELVORA_MOVIE_MODULE_ENTRY, KELVORA_MOVIE_MODULE_VERSION) {}

MovieModuleLoader& MovieModuleLoader::shared() {
    static MovieModuleLoader loader;
    return loader;
}

} // namespace media
