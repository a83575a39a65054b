/*
 * Runs one reverse lookup at a time through an installed handler and turns its answer into a
 * single completion. The completion sits in a shared Pending record, also held by the handler's
 * callback and the posted main-loop task, so a result can still be delivered after the geocoder is
 * gone. Result and cancellation compete for that record's flag, and the loser does nothing.
 */
#include "platform/media/Geocoder.h"

#include <atomic>
#include <mutex>

#include "platform/base/RunLoop.h"
#include "platform/media/LocationManager.h"

namespace media {

namespace {

std::mutex handlerMutex;

Geocoder::Handler& installedHandler() {
    static Geocoder::Handler handler;
    return handler;
}

ui::Error geocodeError(int code, std::string description) {
    return ui::Error{kLocationErrorDomain, code, std::move(description)};
}

} // namespace

// One lookup: answered at most once, whichever of result and cancel comes first.
struct Geocoder::Pending {
    Completion completion;
    std::atomic<bool> answered{false};

    // The exchange returns the old value, so just the first caller gets true.
    bool claim() { return !answered.exchange(true); }
};

std::shared_ptr<Geocoder> Geocoder::create() {
    return std::shared_ptr<Geocoder>(new Geocoder());
}

void Geocoder::setReverseGeocodingHandler(Handler handler) {
    std::lock_guard lock(handlerMutex);
    installedHandler() = std::move(handler);
}

void Geocoder::reverseGeocodeLocation(const Location& location, Completion completion) {
    if (pending_) {
        base::RunLoop::main().post([completion = std::move(completion)] {
            if (completion) completion({}, geocodeError(GeocodeErrorCode::Network, "a lookup is already running"));
        });
        return;
    }
    auto pending = std::make_shared<Pending>();
    pending->completion = std::move(completion);
    pending_ = pending;

    std::weak_ptr<Geocoder> weak = weak_from_this();
    // Whatever thread the hook answers on, the caller hears on the main run loop.
    Completion done = [weak, pending](const std::vector<Placemark>& placemarks, const std::optional<ui::Error>& error) {
        base::RunLoop::main().post([weak, pending, placemarks, error] {
            if (!pending->claim()) return;
            // Cleared before the completion runs, so that the completion can start another lookup;
            // the identity test limits the reset to this lookup's own record.
            if (auto self = weak.lock(); self && self->pending_ == pending) self->pending_.reset();
            if (pending->completion) pending->completion(placemarks, error);
        });
    };

    Handler handler;
    {
        // Copied under the lock but called outside it, so a handler may install another one
        // without deadlocking.
        std::lock_guard lock(handlerMutex);
        handler = installedHandler();
    }
    if (!handler) {
        done({}, geocodeError(GeocodeErrorCode::FoundNoResult, "no geocoding service"));
        return;
    }
    handler(location, std::move(done));
}

void Geocoder::cancelGeocode() {
    // Detached first, so isGeocoding() is already false inside the completion, which runs
    // synchronously here.
    auto pending = std::move(pending_);
    pending_.reset();
    if (!pending || !pending->claim()) return;
    if (pending->completion) pending->completion({}, geocodeError(GeocodeErrorCode::Canceled, "cancelled"));
}

} // namespace media
