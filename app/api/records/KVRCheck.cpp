/*
 * Turns a sign-in reply into a record, passing the two nested lists to the element builders of
 * KVRflowFunction and KVRFlowTable.
 */
#include "app/api/records/KVRCheck.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRCheck> KVRCheck::checkWithDictionary(const base::Json& dict) {
    auto check = std::make_shared<KVRCheck>();
    if (!dict.is_object()) {
        // The result is non-null with isAttendance still false, so a malformed reply reads as a
        // sign-in that did not succeed.
        return check;
    }
    check->flow = api::readInteger(dict, "flow");
    check->todayFlow = api::readInteger(dict, "today_flow");
    check->flowMethod = api::readText(dict, "flow_method");
    check->isAttendance = api::readFlag(dict, "is_attendance");
    check->flowFunction = api::readObjectList(dict, "flow_function", &KVRflowFunction::flowFunctionWithDictionary);
    check->flowTable = api::readObjectList(dict, "flow_table", &KVRFlowTable::flowTableWithDictionary);
    return check;
}
