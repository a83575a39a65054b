#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

// `count` bytes from the system's cryptographic random source: every value a client must not guess comes from here.
std::vector<unsigned char> demoSecretBytes(std::size_t count);

// A name nobody can guess from any other the shop handed out (a member's token, an upload's address, payment signs,
// nonces and prepay ids, share links' codes): 128 bits of demoSecretBytes, as 32 lower-case hexadecimal digits.
std::string demoSecretName();

// `bytes` as lower-case hexadecimal digits, two a byte.
std::string demoHex(std::span<const unsigned char> bytes);
