// kelvora-image-gen: draws the pictures the app names in code, or with --demo the demo shop's pictures, as PNG
// files into a folder. The same build gives the same files on the same machine. The demo's product pictures are
// drawn from the records of the demo shop's catalogue, in the fixtures folder that holds the pictures' folder
// unless --fixtures names another.
//
//   kelvora-image-gen resources/images
//   kelvora-image-gen --demo tests/fixtures/demo/images
//   kelvora-image-gen --icons desktop/icons

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "tools/image-gen/AppPictures.h"
#include "tools/image-gen/DemoPictures.h"
#include "tools/image-gen/PictureWriter.h"

// Fontconfig keeps its font cache for the whole process; leak checks of sanitizer builds should not report it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

void printUsage(std::ostream& out) {
    out << "usage: kelvora-image-gen [--demo [--fixtures <folder>] | --icons] <output folder>\n"
           "  without --demo: the app's named images (resources/images)\n"
           "  with --icons:   the program's icon for desktops at each size (desktop/icons)\n"
           "  with --demo:    the demo shop's pictures (tests/fixtures/demo/images), its products' from the\n"
           "                  catalogue of the fixtures folder (default: the output folder's parent)\n";
}

} // namespace

int main(int argc, char** argv) {
    bool demo = false;
    bool icons = false;
    std::string folder;
    std::string fixtures;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            printUsage(std::cout);
            return EXIT_SUCCESS;
        }
        if (argument == "--demo") {
            demo = true;
        } else if (argument == "--icons") {
            icons = true;
        } else if (argument == "--fixtures" && i + 1 < argc) {
            fixtures = argv[++i];
        } else if (!argument.starts_with("-") && folder.empty()) {
            folder = argument;
        } else {
            std::cerr << "kelvora-image-gen: unexpected argument " << argument << "\n";
            printUsage(std::cerr);
            return 2;
        }
    }
    if (folder.empty() || (demo && icons)) {
        printUsage(std::cerr);
        return 2;
    }

    std::string error;
    std::vector<imagegen::Picture> pictures;
    if (demo) {
        std::filesystem::path output = std::filesystem::absolute(folder).lexically_normal();
        if (output.filename().empty()) output = output.parent_path();
        const std::filesystem::path catalogueFolder = fixtures.empty() ? output.parent_path() : std::filesystem::path(fixtures);
        const auto catalogue = DemoCatalogue::load(catalogueFolder, error);
        if (!catalogue || catalogue->products().empty()) {
            std::cerr << "kelvora-image-gen: " << (catalogue ? "no catalogue of products in " + catalogueFolder.string() : error)
                      << "\n";
            return 1;
        }
        auto demoPictures = imagegen::DemoPictures::all(*catalogue, &error);
        if (!demoPictures) {
            std::cerr << "kelvora-image-gen: " << error << "\n";
            return 1;
        }
        pictures = std::move(*demoPictures);
    } else if (icons) {
        pictures = imagegen::AppPictures::desktopIcons();
    } else {
        pictures = imagegen::AppPictures::all();
    }
    if (!imagegen::PictureWriter::writeAll(pictures, folder, &error)) {
        std::cerr << "kelvora-image-gen: " << error << "\n";
        return 1;
    }
    std::cout << "wrote " << pictures.size() << " pictures to " << folder << "\n";
    return EXIT_SUCCESS;
}
