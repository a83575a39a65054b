#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "tools/shop-server/DemoCatalogue.h"
#include "tools/shop-server/DemoOwnerCheck.h"
#include "tools/shop-server/SqliteDatabase.h"

// What the demo store's units (the cart, the address book, the orders, the vouchers, the checkout, the payments)
// share: the run's database and the one lock that guards it, the catalogue, the region tree, the shop's clock, where
// the prescriptions are named, and the owner check, which tells who a request's token names. A unit's operations
// for the server's routes are given that shopper and take the lock; the ones other units call expect it held.
struct DemoStoreShared {
    using Form = std::map<std::string, std::string>;
    // Milliseconds since 1970; the system clock unless a test sets its own.
    using Clock = std::function<std::int64_t()>;
    // The name of a user's prescription by its id; nothing for an id that is not one of that user's.
    using PrescriptionNames = std::function<std::optional<std::string>(std::int64_t user, std::int64_t optometryId)>;

    // What an operation answers, as the shop's API does: code 1 with data, or a refusal with its message.
    struct Answer {
        int code = 1;
        std::string message;
        base::Json data;
    };

    DemoStoreShared();

    // The shop's time.
    std::int64_t now() const;
    // How long before the shop opened a seed reply was recorded (see DemoStore::seedAge).
    std::int64_t seedAge(const base::Json& seedReply) const;
    // How many rows of the table `table` (one of the units' own names) belong to user `owner`: the records of one kind a
    // shopper keeps, which the units bound. With the lock held.
    std::int64_t ownedRows(const char* table, std::int64_t owner);
    // The name of the shopper's prescription `optometryId`; nothing when it is not one of theirs.
    std::optional<std::string> prescriptionName(const DemoShopper& shopper, std::int64_t optometryId) const;

    std::mutex mutex;
    SqliteDatabase db;
    std::unique_ptr<DemoCatalogue> catalogue;
    base::Json regionTree;
    Clock clock;
    PrescriptionNames prescriptions;
    // When the shop opened, the moment the seeds' ages count to.
    std::int64_t openedAt = 0;
    DemoOwnerCheck owners;
    // The serial of the next order placed, after the seed orders.
    std::int64_t nextOrderSerial = 1;
};
