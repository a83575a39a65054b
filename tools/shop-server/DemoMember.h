#pragma once

#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"

// The demo shop's member for one run: the record the last sign-in handed out, with the profile changes made in the
// run (they outlast a log-out and the next sign-in, as the member's own), as "user/detail" describes it to the
// member's token. Used from the server's threads.
class DemoMember {
public:
    // The record a demo sign-in hands out, granting the new member's traffic (the gift the wallet opens with).
    static base::Json signInRecord(const std::string& mobile, const std::string& unionId);

    // Keeps the record of a sign-in and returns it with the run's profile changes; only the run's first sign-in
    // keeps its traffic grant.
    base::Json remember(base::Json record);
    // The member now (the demo number's member before any sign-in), without a traffic grant.
    base::Json current();
    // Changes the given fields of the member's profile and returns the member now.
    base::Json update(const base::Json& fields);

private:
    base::Json currentLocked() const;

    std::mutex mutex_;
    base::Json record_;
    base::Json changes_ = base::Json::object();
    bool granted_ = false;
};
