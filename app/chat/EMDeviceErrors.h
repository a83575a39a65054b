#pragma once

#include <string>

#include "platform/ui/Error.h"

// The errors of the chat's voice services: the domain is the display text of a key of the app's string tables, the
// code is fixed (callers test the code), the description is the key.
struct EMDeviceErrors {
    static constexpr int kRecordTooShort = -100;
    static constexpr int kCannotDecode = -101;
    static constexpr int kRecordStopping = -102;
    static constexpr int kRecordNotBegun = -103;
    static constexpr int kNotFound = 1010;
    static constexpr int kInitRecorderFail = 1035;
    static constexpr int kInitPlayerFail = 1035;
    static constexpr int kPlayFail = 1037;

    static ui::Error make(int code, const std::string& key);
};
