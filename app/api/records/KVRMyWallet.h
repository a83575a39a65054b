#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "app/api/records/KVRFlowTable.h"
#include "app/api/records/KVRflowFunction.h"

// The reward wallet summary: traffic balance, today's sign-in reward, the ways to earn and the sign-in calendar.
// The lists are empty when the reply lacks them and missing only for a reply that is not a dictionary.
class KVRMyWallet {
public:
    static std::shared_ptr<KVRMyWallet> myWalletWithDictionary(const base::Json& dict);

    std::int64_t flow = 0; // traffic balance in M
    std::int64_t todayFlow = 0; // traffic that today's sign-in gives
    std::optional<std::string> flowMethod; // address of the page that explains how to earn
    double timeStamp = 0.0; // not read from replies
    std::optional<std::vector<std::shared_ptr<KVRflowFunction>>> flowFunction; // ways to earn traffic
    std::optional<std::vector<std::shared_ptr<KVRFlowTable>>> flowTable; // sign-in calendar
};
