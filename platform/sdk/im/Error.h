#pragma once

#include <string>

namespace sdk::im {

enum class ErrorCode {
    NotRegistered,               // the library was used before registerSDKWithAppKey
    NotLoggedIn,                 // the call needs a signed-in account
    AlreadyLoggedIn,             // a second sign-in while one account is signed in
    OperationInProgress,         // a sign-in is already under way
    InvalidUsername,             // empty account name
    ServerAuthenticationFailure, // the service refused the account or password
    ServerNotReachable,          // no connection to the service
    ServerTimeout,               // the service did not answer in time
};

// A failure of the instant-messaging service, handed to completions and delegate callbacks.
struct Error {
    ErrorCode code = ErrorCode::ServerNotReachable;
    std::string description;

    friend bool operator==(const Error&, const Error&) = default;
};

} // namespace sdk::im
