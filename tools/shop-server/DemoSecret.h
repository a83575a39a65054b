#pragma once

#include <cstddef>
#include <string>

// A name nobody can guess from any other the shop handed out (a member's token, an upload's address): 128 bits from
// the system's cryptographic random source, as 32 lower-case hexadecimal digits.
std::string demoSecretName();

// `bytes` bytes from the same source as 2 × `bytes` lower-case hexadecimal digits: every value a client must not guess
// (payment signs, nonces and prepay ids, share links' codes) comes from here.
std::string demoSecretHex(std::size_t bytes);
