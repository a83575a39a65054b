#pragma once

#include <string>
#include <vector>

namespace sdk::im {

// A chat group the signed-in account belongs to.
struct Group {
    std::string groupId;
    std::string groupSubject; // the group's display name
    std::string owner;
    std::vector<std::string> occupants;

    friend bool operator==(const Group&, const Group&) = default;
};

} // namespace sdk::im
