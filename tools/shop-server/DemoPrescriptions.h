#pragma once

#include <filesystem>
#include <cstdint>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/testing/ShopServer.h"

// The demo shop's prescriptions for one run, kept in memory and seeded from the fixture
// "optometry/list_new.json": listing, adding or changing ("optometry/add_new"), deleting ("optometry/delete") and
// the paper prescription's photo upload ("optometry/image/upload"), which answers with one of the shop's pictures.
// The editor's own photo goes through the shop's image upload ("image/upload", DemoProfile).
class DemoPrescriptions {
public:
    DemoPrescriptions(testing::ShopServer& server, const std::filesystem::path& fixtures);
    void install();

private:
    testing::ShopServer::Reply answer(const base::Json& data, int code = 1, const std::string& message = "") const;

    testing::ShopServer& server_;
    std::mutex mutex_;
    base::Json records_ = base::Json::array();
    std::int64_t nextId_ = 1000;
};
