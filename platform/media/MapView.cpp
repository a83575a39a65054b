/*
 * Draws a simple map from plain views. Setting the region, adding or removing a pin, a new fix and
 * a new frame all end in redraw, which throws away the grid and pin views and builds them again,
 * placing them through pointForCoordinate. While the user's location is shown, the map owns a
 * LocationManager and a LocationFollower, which passes fixes and errors to locationUpdated and
 * locationFailed, and these tell the map's delegate.
 */
#include "platform/media/MapView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ui/Font.h"
#include "platform/ui/Label.h"

namespace media {

namespace {

const ui::Color kGround = ui::Color::fromRGB255(242, 239, 233);
const ui::Color kGridLine = ui::Color::fromRGB255(214, 208, 196);
const ui::Color kPinColour = ui::Color::fromRGB255(226, 61, 48);
const ui::Color kUserDot = ui::Color::fromRGB255(0, 122, 255);
constexpr double kGridLinesAcross = 8;
constexpr double kPinHead = 18;
constexpr double kPinStem = 14;
constexpr double kUserDotSize = 14;
constexpr double kCaptionHeight = 44;

// A round step of degrees near `span` / kGridLinesAcross: 1, 2 or 5 times a power of ten.
double gridStep(double span) {
    // Rounds up, so a span gets roughly eight lines at most. A span of 0.05 gives a rough step of
    // 0.00625 and a power of 0.001; even 5 times that is too small, so the step is 0.01. The floor
    // of 1e-6 keeps the logarithm off zero.
    const double rough = std::max(span, 1e-6) / kGridLinesAcross;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (rough <= factor * power) return factor * power;
    }
    return 10 * power;
}

std::string coordinateText(const Coordinate& coordinate) {
    char text[64];
    std::snprintf(text, sizeof text, "%.5f, %.5f", coordinate.latitude, coordinate.longitude);
    return text;
}

std::shared_ptr<ui::View> filled(const ui::Rect& frame, const ui::Color& colour) {
    auto view = ui::View::create(frame);
    view->setBackgroundColor(colour);
    view->setUserInteractionEnabled(false);
    return view;
}

} // namespace

// Hears the device's location service for the map.
class MapView::LocationFollower : public LocationManagerDelegate {
public:
    explicit LocationFollower(MapView& map) : map_(map) {}
    void didUpdateToLocation(LocationManager&, const Location& location, const std::optional<Location>&) override {
        if (!detached_) map_.locationUpdated(location);
    }
    void didFailWithError(LocationManager&, const ui::Error& error) override {
        if (!detached_) map_.locationFailed(error);
    }
    void detach() { detached_ = true; }

private:
    // A plain reference that does not keep the map alive, so it may be used only until detach.
    MapView& map_;
    bool detached_ = false;
};

MapView::MapView(const ui::Rect& frame) : ui::View(frame) {
    setBackgroundColor(kGround);
    setClipsToBounds(true);
    // Added back to front: grid, pins, then the caption on top. redraw uses all three, so it comes
    // last.
    grid_ = ui::View::create();
    grid_->setUserInteractionEnabled(false);
    addSubview(grid_);
    pins_ = ui::View::create();
    pins_->setUserInteractionEnabled(false);
    addSubview(pins_);
    caption_ = ui::Label::create();
    caption_->setNumberOfLines(2);
    caption_->setFont(ui::Font::systemFont(12));
    caption_->setTextColor(ui::Color::darkGray());
    caption_->setTextAlignment(ui::TextAlignment::Center);
    caption_->setBackgroundColor(ui::Color::white().withAlpha(0.85));
    caption_->setAccessibilityIdentifier("mapCaption");
    addSubview(caption_);
    redraw();
}

MapView::~MapView() {
    // LocationManager locks its delegate for the length of a callback, so the follower can outlive
    // the map; once detached it leaves map_ alone.
    if (follower_) follower_->detach();
    if (locationManager_) locationManager_->stopUpdatingLocation();
}

std::shared_ptr<MapView> MapView::create(const ui::Rect& frame) {
    return std::make_shared<MapView>(frame);
}

void MapView::setShowsUserLocation(bool shows) {
    if (shows == showsUserLocation_) return;
    showsUserLocation_ = shows;
    if (shows) {
        follower_ = std::make_shared<LocationFollower>(*this);
        locationManager_ = LocationManager::create();
        locationManager_->setDelegate(follower_);
        locationManager_->startUpdatingLocation();
    } else {
        if (follower_) follower_->detach();
        if (locationManager_) locationManager_->stopUpdatingLocation();
        locationManager_.reset();
        follower_.reset();
        userLocation_.reset();
    }
    redraw();
}

void MapView::locationUpdated(const Location& location) {
    userLocation_ = location;
    redraw();
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock()) delegate->didUpdateUserLocation(*this, location);
}

void MapView::locationFailed(const ui::Error& error) {
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock()) delegate->didFailToLocateUser(*this, error);
}

void MapView::setRegion(const CoordinateRegion& region, bool animated) {
    region_ = region;
    // pointForCoordinate divides by both deltas, so neither may be zero.
    region_.latitudeDelta = std::max(region_.latitudeDelta, 1e-6);
    region_.longitudeDelta = std::max(region_.longitudeDelta, 1e-6);
    redraw();
    // Unlike shared_from_this, this gives null instead of throwing when no shared_ptr owns the
    // map.
    auto self = weak_from_this().lock();
    if (auto delegate = delegate_.lock()) delegate->regionDidChange(*this, animated);
}

CoordinateRegion MapView::regionThatFits(const CoordinateRegion& region) const {
    const ui::Rect b = bounds();
    if (b.width() <= 0 || b.height() <= 0 || region.latitudeDelta <= 0 || region.longitudeDelta <= 0) return region;
    // The same degrees per point both ways, as few as cover the asked span along both axes.
    const double pointsPerDegree = std::min(b.width() / region.longitudeDelta, b.height() / region.latitudeDelta);
    // A 400 by 200 view asked for 1 by 1 degree gets min(400, 200) = 200 points per degree, hence
    // 1 degree of latitude and 2 of longitude.
    return CoordinateRegion{region.center, b.height() / pointsPerDegree, b.width() / pointsPerDegree};
}

void MapView::addAnnotation(const std::shared_ptr<PointAnnotation>& annotation) {
    if (!annotation || std::find(annotations_.begin(), annotations_.end(), annotation) != annotations_.end()) return;
    // The annotation is shared with the caller; a later change to its coordinate or title shows on
    // the map at the next redraw.
    annotations_.push_back(annotation);
    redraw();
}

void MapView::removeAnnotation(const std::shared_ptr<PointAnnotation>& annotation) {
    std::erase(annotations_, annotation);
    redraw();
}

ui::Point MapView::pointForCoordinate(const Coordinate& coordinate) const {
    const ui::Rect b = bounds();
    // In a view 400 wide spanning 0.05 degrees, a point 0.0125 degrees east of the centre lies at
    // 200 + 100 = 300. Latitude grows northwards but y grows downwards, hence the minus for y.
    const double x = b.width() / 2 + (coordinate.longitude - region_.center.longitude) / region_.longitudeDelta * b.width();
    const double y = b.height() / 2 - (coordinate.latitude - region_.center.latitude) / region_.latitudeDelta * b.height();
    return {x, y};
}

std::string MapView::captionText() const {
    std::string text = coordinateText(region_.center);
    // Only the first pin counts: if it has no title, the caption stays at one line whatever the
    // others have.
    if (!annotations_.empty() && !annotations_.front()->title.empty()) text += "\n" + annotations_.front()->title;
    return text;
}

void MapView::setFrame(const ui::Rect& frame) {
    ui::View::setFrame(frame);
    redraw();
}

void MapView::layoutSubviews() {
    redraw();
}

void MapView::redraw() {
    const ui::Rect b = bounds();
    grid_->setFrame(b);
    pins_->setFrame(b);
    while (!grid_->subviews().empty()) grid_->subviews().back()->removeFromSuperview();
    while (!pins_->subviews().empty()) pins_->subviews().back()->removeFromSuperview();
    // A view without area has had its old drawing removed by now; its caption keeps the previous
    // text.
    if (b.width() <= 0 || b.height() <= 0) return;

    // Lines of latitude and longitude at round degrees, so the grid moves with the map.
    const double lonStep = gridStep(region_.longitudeDelta);
    const double west = region_.center.longitude - region_.longitudeDelta / 2;
    // Starts at the first multiple of the step inside the region: with edges at 116.3492 and
    // 116.3992 and a step of 0.01, the lines run from 116.35 to 116.39.
    for (double lon = std::ceil(west / lonStep) * lonStep; lon <= west + region_.longitudeDelta; lon += lonStep) {
        const double x = pointForCoordinate({region_.center.latitude, lon}).x;
        grid_->addSubview(filled({std::floor(x), 0, 1, b.height()}, kGridLine));
    }
    const double latStep = gridStep(region_.latitudeDelta);
    const double south = region_.center.latitude - region_.latitudeDelta / 2;
    for (double lat = std::ceil(south / latStep) * latStep; lat <= south + region_.latitudeDelta; lat += latStep) {
        const double y = pointForCoordinate({lat, region_.center.longitude}).y;
        grid_->addSubview(filled({0, std::floor(y), b.width(), 1}, kGridLine));
    }

    if (showsUserLocation_ && userLocation_) {
        const ui::Point at = pointForCoordinate({userLocation_->latitude, userLocation_->longitude});
        auto dot = filled({at.x - kUserDotSize / 2, at.y - kUserDotSize / 2, kUserDotSize, kUserDotSize}, kUserDot);
        dot->setCornerRadius(kUserDotSize / 2);
        dot->setBorderWidth(2);
        dot->setBorderColor(ui::Color::white());
        dot->setAccessibilityIdentifier("userLocation");
        pins_->addSubview(dot);
    }
    // A pin stands on its point: a round head above a stem that ends there.
    for (const auto& annotation : annotations_) {
        const ui::Point at = pointForCoordinate(annotation->coordinate);
        // For a point at (100, 100) the frame is x 91, y 68, 18 wide and 32 high, so its bottom
        // edge lies on the point.
        auto pin = ui::View::create({at.x - kPinHead / 2, at.y - kPinHead - kPinStem, kPinHead, kPinHead + kPinStem});
        pin->setUserInteractionEnabled(false);
        pin->setAccessibilityIdentifier("mapPin");
        // Reaches 2 points up into the head, which is added after it and hides the join.
        pin->addSubview(filled({kPinHead / 2 - 1, kPinHead - 2, 2, kPinStem + 2}, ui::Color::darkGray()));
        auto head = filled({0, 0, kPinHead, kPinHead}, kPinColour);
        head->setCornerRadius(kPinHead / 2);
        head->setBorderWidth(2);
        head->setBorderColor(ui::Color::white());
        pin->addSubview(head);
        pins_->addSubview(pin);
    }

    caption_->setText(captionText());
    // In a view lower than the caption the top edge goes negative and is clipped.
    caption_->setFrame({0, b.height() - kCaptionHeight, b.width(), kCaptionHeight});
}

} // namespace media
