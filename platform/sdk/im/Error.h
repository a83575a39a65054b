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
    MessageRefused,              // the service bounced a message (unknown receiver, not allowed)
    AttachmentTransferFailed,    // an attachment could not be uploaded or downloaded
    StoreUnavailable,            // the account's local store could not be opened, read or written
    InvalidMessage,              // the message cannot be sent or fetched as it is (no body, no file)
    // The service refused a message for forbidden words; the number is the service's own code for it.
    MessageContainsForbiddenWords = 1014,
};

// A failure of the instant-messaging service, handed to completions and delegate callbacks.
struct Error {
    ErrorCode code = ErrorCode::ServerNotReachable;
    std::string description;

    friend bool operator==(const Error&, const Error&) = default;
};

} // namespace sdk::im
