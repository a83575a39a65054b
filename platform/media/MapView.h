#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/Location.h"
#include "platform/media/LocationManager.h"
#include "platform/ui/Error.h"
#include "platform/ui/View.h"

namespace ui {
class Label;
}

namespace media {

class MapView;

struct Coordinate {
    double latitude = 0;
    double longitude = 0;

    friend bool operator==(const Coordinate&, const Coordinate&) = default;
};

// A part of the map: its centre and how many degrees it spans.
struct CoordinateRegion {
    Coordinate center;
    double latitudeDelta = 0;
    double longitudeDelta = 0;

    friend bool operator==(const CoordinateRegion&, const CoordinateRegion&) = default;
};

// A pin on the map.
struct PointAnnotation {
    Coordinate coordinate;
    std::string title;
    std::string subtitle;
};

enum class MapType { Standard, Satellite, Hybrid };

// Told what the map sees of the user; every method is optional. Held weakly; called on the main run loop.
class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;
    virtual void didUpdateUserLocation(MapView& mapView, const Location& location) {
        (void)mapView;
        (void)location;
    }
    virtual void didFailToLocateUser(MapView& mapView, const ui::Error& error) {
        (void)mapView;
        (void)error;
    }
    virtual void regionDidChange(MapView& mapView, bool animated) {
        (void)mapView;
        (void)animated;
    }
};

// A map of the region it shows, with pins and the user's position. No map tiles are fetched: the map is drawn as
// a stand-in of our own, a grid of latitude and longitude lines over a plain ground, the pins and the user's dot
// where they lie, and a caption with the centre's coordinates and the first pin's title. Showing the user's
// location follows the device's location service (LocationManager) and reports each fix or failure to the
// delegate.
class MapView : public ui::View {
public:
    explicit MapView(const ui::Rect& frame = {});
    ~MapView() override;
    static std::shared_ptr<MapView> create(const ui::Rect& frame = {});
    std::string typeName() const override { return "MapView"; }

    void setDelegate(std::weak_ptr<MapViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<MapViewDelegate> delegate() const { return delegate_.lock(); }

    MapType mapType() const { return mapType_; }
    void setMapType(MapType type) { mapType_ = type; }
    bool isZoomEnabled() const { return zoomEnabled_; }
    void setZoomEnabled(bool enabled) { zoomEnabled_ = enabled; }

    // Starts or stops following the device's location.
    void setShowsUserLocation(bool shows);
    bool showsUserLocation() const { return showsUserLocation_; }
    // The last fix shown; nothing before the first one.
    const std::optional<Location>& userLocation() const { return userLocation_; }

    const CoordinateRegion& region() const { return region_; }
    void setRegion(const CoordinateRegion& region, bool animated);
    // `region` widened along one axis so that it has the view's shape, covering at least what it asked for.
    CoordinateRegion regionThatFits(const CoordinateRegion& region) const;

    void addAnnotation(const std::shared_ptr<PointAnnotation>& annotation);
    void removeAnnotation(const std::shared_ptr<PointAnnotation>& annotation);
    const std::vector<std::shared_ptr<PointAnnotation>>& annotations() const { return annotations_; }

    // Where a coordinate lies in the view now.
    ui::Point pointForCoordinate(const Coordinate& coordinate) const;
    // The caption's text: "lat, lon" of the centre, then the first pin's title on a line of its own.
    std::string captionText() const;

    void layoutSubviews() override;
    void setFrame(const ui::Rect& frame) override;

private:
    class LocationFollower;
    void locationUpdated(const Location& location);
    void locationFailed(const ui::Error& error);
    void redraw();

    std::weak_ptr<MapViewDelegate> delegate_;
    MapType mapType_ = MapType::Standard;
    bool zoomEnabled_ = true;
    bool showsUserLocation_ = false;
    std::optional<Location> userLocation_;
    CoordinateRegion region_{{39.9074, 116.3742}, 0.05, 0.05};
    std::vector<std::shared_ptr<PointAnnotation>> annotations_;
    std::shared_ptr<LocationManager> locationManager_;
    std::shared_ptr<LocationFollower> follower_;

    std::shared_ptr<ui::View> grid_;
    std::shared_ptr<ui::View> pins_;
    std::shared_ptr<ui::Label> caption_;
};

} // namespace media
