#pragma once

#include <string>

// A name nobody can guess from any other the shop handed out (a member's token, an upload's address): 128 bits from
// the system's cryptographic random source, as 32 lower-case hexadecimal digits.
std::string demoSecretName();
