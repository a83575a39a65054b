#pragma once

#include <cstdint>

// A shopper of the demo shop as a request's token names them: a member or the guest. Only the owner check
// (DemoOwnerCheck) makes one, so a record read or changed for a request is always read or changed for the shopper its
// token names, never for an id the request sends.
class DemoShopper {
public:
    std::int64_t id() const { return id_; }
    // Signed in, as opposed to the guest the shop hands every app without a user.
    bool isMember() const { return member_; }
    bool operator==(const DemoShopper&) const = default;

private:
    friend class DemoOwnerCheck;
    DemoShopper(std::int64_t id, bool member) : id_(id), member_(member) {}

    std::int64_t id_;
    bool member_;
};
