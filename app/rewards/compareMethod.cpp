/*
 * Builds calendar day records and orders them by comparing their time text character by character,
 * so stamps of unequal length leave number order: "9" sorts after "10".
 */
#include "app/rewards/compareMethod.h"

std::shared_ptr<compareMethod> compareMethod::compareMethodWithTime(const std::string& time,
                                                                    const std::string& isCheck) {
    auto record = std::make_shared<compareMethod>();
    record->time = time;
    record->isCheck = isCheck;
    return record;
}

int compareMethod::compareMethodWith(const compareMethod& other) const { return time.compare(other.time); }

std::string compareMethod::description() const { return time + " " + isCheck; }
