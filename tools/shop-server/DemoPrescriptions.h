#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/testing/ShopServer.h"
#include "tools/shop-server/DemoInput.h"

class DemoOwnerCheck;

// The demo shop's prescriptions for one run, kept in memory and seeded from the fixture
// "optometry/list_new.json": listing, adding or changing ("optometry/add_new") and deleting ("optometry/delete").
// The paper prescription's photo goes up through "optometry/image/upload" (DemoPhotoUploads), the editor's own through
// the shop's image upload ("image/upload", DemoProfile). Each shopper's are their
// own (DemoOwnerCheck; the seed's the member's): a guest has none, and is asked to sign in; another's
// prescription is answered as one that does not exist. A prescription's values and name are read by DemoInput's rules
// (code 1002 with the rule's message when one is off them), its photo is a picture of the shopper's own (`Pictures`),
// and a member keeps at most kMostKept.
class DemoPrescriptions {
public:
    static constexpr std::size_t kMostKept = 30;

    // A value of a prescription as "optometry/add_new" sends it, and the rule the shop reads it by.
    struct Value {
        const char* key;
        DemoInput::Number rule;
    };
    // Every value the shop keeps of a prescription, in the order it reads them.
    static std::span<const Value> values();

    // Whether a photo's address is a picture of the user's own (DemoProfile::ownsPicture).
    using Pictures = std::function<bool(std::int64_t user, const std::string& url)>;

    DemoPrescriptions(testing::ShopServer& server, const std::filesystem::path& fixtures, DemoOwnerCheck& owners,
                      Pictures pictures);
    void install();
    // The name of the prescription `optometryId` of user `userId`; nothing when that user has no such prescription.
    std::optional<std::string> nameOf(std::int64_t userId, std::int64_t optometryId);

private:
    testing::ShopServer::Reply answer(const base::Json& data, int code = 1, const std::string& message = "") const;

    testing::ShopServer& server_;
    DemoOwnerCheck& owners_;
    Pictures pictures_;
    std::mutex mutex_;
    // Each shopper's prescriptions, by user id.
    std::map<std::int64_t, base::Json> records_;
    std::int64_t nextId_ = 1000;
};
