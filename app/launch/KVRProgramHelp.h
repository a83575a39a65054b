#pragma once

#include <string>

// The program's own part of `kelvora --help`: the environment it reads, one line for each variable.
class KVRProgramHelp {
public:
    static std::string environment();
};
