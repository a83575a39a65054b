// Replays every file of the given corpus folders (or single files) through the fuzz target once, so the
// normal build checks the seed corpus without libFuzzer. With -timeout=SECONDS first (libFuzzer's spelling), an
// input that takes longer is reported and the run fails: a hang or a super-linear reader shows up as a failure.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {
double timeoutSeconds = 0; // none
int slowInputs = 0;

void replay(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto start = std::chrono::steady_clock::now();
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (timeoutSeconds > 0 && seconds > timeoutSeconds) {
        std::printf("slow input: %s (%zu bytes) took %.1f s, over the %.0f s time-out\n", file.c_str(), bytes.size(),
                    seconds, timeoutSeconds);
        ++slowInputs;
    }
}
} // namespace

int main(int argc, char** argv) {
    int replayed = 0;
    int first = 1;
    if (argc > 1 && std::string(argv[1]).starts_with("-timeout=")) {
        timeoutSeconds = std::atof(argv[1] + 9);
        first = 2;
    }
    for (int i = first; i < argc; ++i) {
        std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
                if (entry.is_regular_file()) {
                    replay(entry.path());
                    ++replayed;
                }
            }
        } else if (std::filesystem::is_regular_file(path)) {
            replay(path);
            ++replayed;
        }
    }
    std::printf("replayed %d inputs\n", replayed);
    return replayed > 0 && slowInputs == 0 ? 0 : 1;
}
