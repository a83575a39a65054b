#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/testing/ShopServer.h"

// The demo shop's prescriptions for one run, kept in memory and seeded from the fixture
// "optometry/list_new.json": listing, adding or changing ("optometry/add_new"), deleting ("optometry/delete") and
// the paper prescription's photo upload ("optometry/image/upload"), which answers with one of the shop's pictures.
// The editor's own photo goes through the shop's image upload ("image/upload", DemoProfile). They are the member's
// (DemoSignIn): a guest has none, and may not add or delete any. A prescription's values, name and photo address are
// read by DemoInput's rules (code 1002 with the rule's message when one is off them), and a member keeps at most
// kMostKept.
class DemoPrescriptions {
public:
    static constexpr std::size_t kMostKept = 30;

    DemoPrescriptions(testing::ShopServer& server, const std::filesystem::path& fixtures);
    void install();
    // The name of the prescription `optometryId` of user `userId`; nothing when that user has no such prescription.
    std::optional<std::string> nameOf(std::int64_t userId, std::int64_t optometryId);

private:
    testing::ShopServer::Reply answer(const base::Json& data, int code = 1, const std::string& message = "") const;

    testing::ShopServer& server_;
    std::mutex mutex_;
    base::Json records_ = base::Json::array();
    std::int64_t nextId_ = 1000;
};
