#pragma once

#include <string>

namespace sdk::im {

// The signed-in account as the service reports it.
struct LoginInfo {
    std::string username;
    std::string token; // session token issued at sign-in; what automatic sign-in resumes with

    friend bool operator==(const LoginInfo&, const LoginInfo&) = default;
};

} // namespace sdk::im
