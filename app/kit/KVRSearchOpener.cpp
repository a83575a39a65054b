#include "app/kit/KVRSearchOpener.h"

namespace {

KVRSearchOpener::Opener& searchOpenerSlot() {
    static KVRSearchOpener::Opener opener;
    return opener;
}

} // namespace

void KVRSearchOpener::setOpener(Opener opener) { searchOpenerSlot() = std::move(opener); }

bool KVRSearchOpener::openSearchFrom(const std::shared_ptr<ui::ViewController>& from) {
    const auto& opener = searchOpenerSlot();
    return opener && from && opener(from);
}
