#pragma once

#include <string>

// The device identifier the API client sends as `device_id` when no user is held: the vendor identifier's UUID
// text, read once and kept for the life of the process.
struct UIDeviceExtensions {
    static std::string uniqueIdentifier();
    // Forgets the kept identifier, so the next call reads the current sandbox's.
    static void resetForTesting();
};
