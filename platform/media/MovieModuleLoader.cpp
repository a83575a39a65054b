#include "platform/media/MovieModuleLoader.h"

#include "KelvoraMovieModulePath.h"

namespace media {

MovieModuleLoader::MovieModuleLoader()
    : loader_(kFileName, KELVORA_MOVIE_MODULE_ENTRY, KELVORA_MOVIE_MODULE_VERSION, KELVORA_MOVIE_MODULE_BUILD_PATH) {}

MovieModuleLoader& MovieModuleLoader::shared() {
    static MovieModuleLoader loader;
    return loader;
}

} // namespace media
