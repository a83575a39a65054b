// Stands in for a fuzz target that finds something: it makes the run's sandbox home, as the app's fuzz targets do,
// writes into it, and ends the way a sanitizer's report ends a run, at once, without the clean-up of an ordinary
// exit. Takes (and ignores) libFuzzer's arguments.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tests/fuzz/FuzzHome.h"

int main() {
    const auto& home = fuzzing::runHome();
    std::ofstream(home.path() / "written-by-the-run") << "state of the run";
    std::fprintf(stderr, "==0==ERROR: a finding of the probe\n");
    std::abort();
}
