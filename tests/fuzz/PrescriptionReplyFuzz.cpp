// Prescription replies that the prescription screens read themselves: the list's reply envelope through its record
// reading, every record through the list card, the chooser's cards, the editor's wheels and value lists, and each
// entry as a lens through the lens card. Whatever arrives shows something or nothing, never a crash.

#include <cstddef>
#include <cstdint>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/api/records/KVRGlassSelectedInfo.h"
#include "app/api/records/KVROptometry.h"
#include "app/product/OptometryCell.h"
#include "app/product/OptometryEditorWheel.h"
#include "app/product/OptometryImageCell.h"
#include "app/product/OptometryListViewController.h"
#include "app/product/OptometryTextCell.h"
#include "app/product/SelectedGlassCell.h"
#include "platform/base/Clock.h"
#include "platform/base/Json.h"
#include "platform/base/RunLoop.h"
#include "tests/fuzz/FuzzApp.h"

namespace {

struct PrescriptionCards {
    PrescriptionCards() {
        fuzzing::keepRequestsLocal();
        fuzzing::quietLogs();
        base::Clock::setCurrent(clock);
    }

    testing::TemporaryHome& home = fuzzing::runHome();
    std::shared_ptr<base::ManualClock> clock = std::make_shared<base::ManualClock>();
    std::shared_ptr<OptometryCell> card = OptometryCell::create();
    std::shared_ptr<OptometryTextCell> textCard = OptometryTextCell::create({0, 0, 375, 85});
    std::shared_ptr<OptometryImageCell> photoCard = OptometryImageCell::create({0, 0, 375, 85});
    std::shared_ptr<SelectedGlassCell> lensCard = SelectedGlassCell::create({0, 0, 375, 65});
};

void showRecord(PrescriptionCards& cards, const base::Json& entry) {
    auto record = KVROptometry::optometryWithDictionary(entry);
    cards.card->setOptometry(record);
    cards.card->layoutIfNeeded();
    cards.textCard->setCellWithInfo(*record);
    cards.photoCard->setCellWithInfo(*record);
    for (int tag = 0; tag <= 8; ++tag) {
        (void)OptometryEditorWheel::openingLabel(tag, OptometryEditorWheel::openingRow(tag, *record, true));
    }
    cards.lensCard->setCellWithInfo(*KVRGlassSelectedInfo::glassSelectedInfoWithDictionary(entry));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static PrescriptionCards* cards = new PrescriptionCards();
    const auto value = base::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!value) return 0;
    if (auto records = OptometryListViewController::recordsOfReply(*value)) {
        for (const auto& record : *records) cards->card->setOptometry(record);
    }
    showRecord(*cards, *value);
    if (value->is_array()) {
        for (const auto& entry : *value) showRecord(*cards, entry);
    }
    cards->clock->advance(1);
    base::RunLoop::main().runUntilIdle();
    return 0;
}
