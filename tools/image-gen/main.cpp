// kelvora-image-gen: draws the pictures the app names in code, or with --demo the demo shop's pictures, as PNG
// files into a folder. The same build gives the same files on the same machine.
//
//   kelvora-image-gen resources/images
//   kelvora-image-gen --demo tests/fixtures/demo/images

#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/image-gen/AppPictures.h"
#include "tools/image-gen/DemoPictures.h"
#include "tools/image-gen/PictureWriter.h"

// Fontconfig keeps its font cache for the whole process; leak checks of sanitizer builds should not report it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

void printUsage(std::ostream& out) {
    out << "usage: kelvora-image-gen [--demo] <output folder>\n"
           "  without --demo: the app's named images (resources/images)\n"
           "  with --demo:    the demo shop's pictures (tests/fixtures/demo/images)\n";
}

} // namespace

int main(int argc, char** argv) {
    bool demo = false;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            printUsage(std::cout);
            return EXIT_SUCCESS;
        }
        if (argument == "--demo") {
            demo = true;
        } else if (!argument.starts_with("-") && folder.empty()) {
            folder = argument;
        } else {
            std::cerr << "kelvora-image-gen: unexpected argument " << argument << "\n";
            printUsage(std::cerr);
            return 2;
        }
    }
    if (folder.empty()) {
        printUsage(std::cerr);
        return 2;
    }

    const auto pictures = demo ? imagegen::DemoPictures::all() : imagegen::AppPictures::all();
    std::string error;
    if (!imagegen::PictureWriter::writeAll(pictures, folder, &error)) {
        std::cerr << "kelvora-image-gen: " << error << "\n";
        return 1;
    }
    std::cout << "wrote " << pictures.size() << " pictures to " << folder << "\n";
    return EXIT_SUCCESS;
}
