#pragma once

#include <filesystem>
#include <string>

namespace testing {

// Gives a test its own empty sandbox home: a new folder under the system's temporary folder becomes the home of
// base::sandbox, and the user defaults start afresh from it. On destruction the home of the newest other live one
// (or the default) is restored, the user defaults are forgotten again and the folder is removed with everything in
// it, in one pass: whatever the test started that writes into the home (threads, queues, transfers) has ended by
// then, so nothing writes into the folder while it goes.
//
// The folder is named "kelvora-home-<program>-<case>-XXXXXX" after the program and the test case that made it (see
// setCase), so that a folder left behind names its maker.
class TemporaryHome {
public:
    TemporaryHome();
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // The test case that makes the homes from now on ("Suite.Case"; empty outside a case), part of each new home's
    // name. The test programs' case watch sets it as every case starts.
    static void setCase(std::string name);

private:
    std::filesystem::path path_;
};

} // namespace testing
