#pragma once

#include <string>
#include <vector>

#include "platform/testing/ScriptStep.h"

namespace testing {

// A script word as messages show it: between double quotes.
inline std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

// A parsed UI script: its steps in the order they run, and the name its messages use (the file's path).
struct Script {
    std::string name;
    std::vector<ScriptStep> steps;
};

} // namespace testing
