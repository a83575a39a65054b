#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/media/Geocoder.h"
#include "platform/media/LocationManager.h"
#include "platform/media/MapView.h"
#include "platform/ui/ViewController.h"

namespace ui {
class BarButtonItem;
class Button;
} // namespace ui

// Receives the location the user chose to send.
class LocationViewDelegate {
public:
    virtual ~LocationViewDelegate() = default;
    virtual void sendLocationLatitude(double latitude, double longitude, const std::optional<std::string>& address) {
        (void)latitude;
        (void)longitude;
        (void)address;
    }
};

// The chat's map screen. In send mode (pushed from the more panel) it finds the user's position, names it by reverse
// geocoding, shows it with a pin, and the send button hands the coordinate and the address to the delegate and goes
// back. In show mode (pushed for a received location) it centres on the given coordinate with a pin and offers no
// send button.
class LocationViewController : public ui::ViewController,
                               public media::MapViewDelegate,
                               public media::LocationManagerDelegate {
public:
    // How far around the position the map shows, in degrees each way.
    static constexpr double kSpanDegrees = 0.01;
    static constexpr double kDistanceFilterMetres = 5;

    // Send mode.
    LocationViewController();
    // Show mode, centred on `location`.
    explicit LocationViewController(media::Coordinate location);
    static std::shared_ptr<LocationViewController> initWithLocation(media::Coordinate location);
    // One shared send-mode screen.
    static std::shared_ptr<LocationViewController> defaultLocation();
    std::string typeName() const override { return "LocationViewController"; }

    void setDelegate(std::weak_ptr<LocationViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<LocationViewDelegate> delegate() const { return delegate_.lock(); }
    const std::optional<std::string>& addressString() const { return addressString_; }
    void setAddressString(std::optional<std::string> address) { addressString_ = std::move(address); }

    bool isSendLocation() const { return isSendLocation_; }
    const media::Coordinate& currentLocationCoordinate() const { return currentLocationCoordinate_; }
    const std::shared_ptr<media::MapView>& mapView() const { return mapView_; }
    const std::shared_ptr<media::PointAnnotation>& annotation() const { return annotation_; }
    const std::shared_ptr<media::LocationManager>& locationManager() const { return locationManager_; }
    const std::shared_ptr<ui::Button>& sendButton() const { return sendButton_; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void startLocation();
    void removeToLocation(media::Coordinate coordinate);
    void createAnnotationWithCoords(media::Coordinate coordinate);
    void sendLocation();

    // The map's news of the user.
    void didUpdateUserLocation(media::MapView& mapView, const media::Location& location) override;
    void didFailToLocateUser(media::MapView& mapView, const ui::Error& error) override;
    // The location manager's.
    void didChangeAuthorizationStatus(media::LocationManager& manager, media::AuthorizationStatus status) override;

private:
    void setSendEnabled(bool enabled);
    void goBack();

    bool isSendLocation_;
    media::Coordinate currentLocationCoordinate_;
    std::optional<std::string> addressString_;
    std::weak_ptr<LocationViewDelegate> delegate_;
    std::shared_ptr<media::MapView> mapView_;
    std::shared_ptr<media::PointAnnotation> annotation_;
    std::shared_ptr<media::LocationManager> locationManager_;
    std::shared_ptr<media::Geocoder> geocoder_;
    std::shared_ptr<ui::BarButtonItem> sendItem_;
    std::shared_ptr<ui::Button> sendButton_;
};
