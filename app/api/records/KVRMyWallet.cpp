/*
 * Reads the wallet from a reply with the same keys as KVRCheck, apart from "is_attendance", which
 * only the sign-in result has. The nested lists are built by the same element builders, so a
 * change there affects both records.
 */
#include "app/api/records/KVRMyWallet.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRMyWallet> KVRMyWallet::myWalletWithDictionary(const base::Json& dict) {
    auto wallet = std::make_shared<KVRMyWallet>();
    if (!dict.is_object()) {
        return wallet;
    }
    wallet->flow = api::readInteger(dict, "flow");
    wallet->todayFlow = api::readInteger(dict, "today_flow");
    wallet->flowMethod = api::readText(dict, "flow_method");
    wallet->flowFunction = api::readObjectList(dict, "flow_function", &KVRflowFunction::flowFunctionWithDictionary);
    wallet->flowTable = api::readObjectList(dict, "flow_table", &KVRFlowTable::flowTableWithDictionary);
    return wallet;
}
