#pragma once

// What the phone-number module (libkelvora_phone.so, the part of PhoneNumberFinder that calls libphonenumber) hands to
// the platform when it is opened. libphonenumber brings protobuf and a handful of abseil libraries, wanted only when
// a number is checked, so only the module links them. Plain C types; the version changes whenever the table or the
// meaning of a function does.

#include <stddef.h>
#include <stdint.h>

extern "C" {

#define KELVORA_PHONE_MODULE_VERSION 1u
// The module's one exported symbol, a KelvoraPhoneModuleEntry.
#define KELVORA_PHONE_MODULE_ENTRY "kelvora_phone_module"

// A number found in a text; the pointers are valid only during the call that hands it over.
struct KelvoraPhoneMatch {
    size_t start;  // where it stands, in bytes of the searched text
    size_t length; // its length in bytes
    const char* raw; // as written
    size_t rawLength;
    const char* e164; // in international form
    size_t e164Length;
    int isMobile; // a mobile (or possibly mobile) number
};

// Takes one number found; returns 0 to stop the search.
typedef int (*KelvoraPhoneMatchSink)(void* context, const struct KelvoraPhoneMatch* match);

// No function throws or keeps a pointer it was given.
struct KelvoraPhoneFunctions {
    uint32_t version; // KELVORA_PHONE_MODULE_VERSION of the module
    // Hands every valid number of `text` (UTF-8, `length` bytes) to `sink` in order, reading numbers without a
    // country code as numbers of `region`, and giving up after `maxTries` rejected candidates. 0 when the search
    // could not be made.
    int (*find)(const char* text, size_t length, const char* region, int maxTries, KelvoraPhoneMatchSink sink,
                void* context);
    // 1 when `text` (`length` bytes) parses, as a number of `region`, to a valid mobile number; 0 otherwise.
    int (*isMobileNumber)(const char* text, size_t length, const char* region);
};

// The entry point: the module's table when it speaks `version`, otherwise null.
typedef const struct KelvoraPhoneFunctions* (*KelvoraPhoneModuleEntry)(uint32_t version);

} // extern "C"
