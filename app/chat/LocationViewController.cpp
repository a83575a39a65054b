/*
 * Shows a map that either finds the user's position for sending or displays a given one. The
 * constructor fixes the mode, and viewDidLoad branches on it: send mode adds the send button and
 * calls startLocation, show mode goes straight to removeToLocation. In send mode the map reports
 * positions to didUpdateUserLocation, a geocoder names them, and a named position goes through
 * removeToLocation, which also enables sending. The coordinate and address kept by the screen are
 * what sendLocation passes on.
 */
#include "app/chat/LocationViewController.h"

#include "app/chat/UIViewControllerHUD.h"
#include "app/kit/KVRLocalizedStrings.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

LocationViewController::LocationViewController() : isSendLocation_(true) {}

LocationViewController::LocationViewController(media::Coordinate location)
    : isSendLocation_(false), currentLocationCoordinate_(location) {}

std::shared_ptr<LocationViewController> LocationViewController::initWithLocation(media::Coordinate location) {
    return std::make_shared<LocationViewController>(location);
}

std::shared_ptr<LocationViewController> LocationViewController::defaultLocation() {
    // Created on the first call and kept until the program ends, so the coordinate, address and
    // delegate of an earlier use are still set when the screen is shown again.
    static const std::shared_ptr<LocationViewController> shared = std::make_shared<LocationViewController>();
    return shared;
}

void LocationViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    setTitle(KVRLocalizedStrings::text("location.messageType"));
    auto self = std::static_pointer_cast<LocationViewController>(shared_from_this());
    // The button handlers hold the screen weakly: the screen owns its buttons, so a strong capture
    // would keep both alive for good.
    std::weak_ptr<LocationViewController> weak = self;

    auto backButton = ui::Button::create(ui::ButtonType::Custom, {0, 0, 44, 44});
    backButton->setImage(ui::Image::named("back.png"));
    backButton->setAccessibilityIdentifier("backButton");
    backButton->addTarget(self, ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto screen = weak.lock()) screen->goBack();
    });
    navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withCustomView(backButton));

    // The map has to exist before the branch below, since removeToLocation uses it without a null
    // check.
    mapView_ = media::MapView::create(view()->bounds());
    mapView_->setDelegate(std::static_pointer_cast<media::MapViewDelegate>(self));
    mapView_->setMapType(media::MapType::Standard);
    mapView_->setZoomEnabled(true);
    mapView_->setAccessibilityIdentifier("mapView");
    view()->addSubview(mapView_);

    if (isSendLocation_) {
        mapView_->setShowsUserLocation(true);
        sendButton_ = ui::Button::create(ui::ButtonType::Custom, {0, 0, 60, 44});
        sendButton_->setTitle(KVRLocalizedStrings::text("send"));
        sendButton_->setTitleColor(ui::Color::fromRGB255(32, 134, 158));
        sendButton_->setTitleColor(ui::Color::white(), ui::ControlState::Highlighted);
        sendButton_->setAccessibilityIdentifier("sendLocation");
        sendButton_->addTarget(self, ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
            if (auto screen = weak.lock()) screen->sendLocation();
        });
        sendItem_ = ui::BarButtonItem::withCustomView(sendButton_);
        navigationItem()->setRightBarButtonItem(sendItem_);
        // Sending stays off until a position is found; before that the coordinate would not be the
        // user's.
        setSendEnabled(false);
        startLocation();
    } else {
        removeToLocation(currentLocationCoordinate_);
    }
}

void LocationViewController::viewDidLayoutSubviews() {
    ui::ViewController::viewDidLayoutSubviews();
    // The map fills the screen's view.
    if (mapView_) mapView_->setFrame(view()->bounds());
}

void LocationViewController::setSendEnabled(bool enabled) {
    // The bar item and the button inside it are switched together, so that look and tap behaviour
    // agree. In show mode both are null and nothing happens.
    if (sendItem_) sendItem_->setEnabled(enabled);
    if (sendButton_) sendButton_->setEnabled(enabled);
}

void LocationViewController::startLocation() {
    // The manager asks for permission and holds the accuracy settings; the positions themselves
    // come from the map's showsUserLocation. With location services off no manager is made.
    if (media::LocationManager::locationServicesEnabled()) {
        locationManager_ = media::LocationManager::create();
        locationManager_->setDelegate(std::static_pointer_cast<media::LocationManagerDelegate>(
            std::static_pointer_cast<LocationViewController>(shared_from_this())));
        locationManager_->setDistanceFilter(kDistanceFilterMetres);
        locationManager_->setDesiredAccuracy(media::LocationAccuracy::BestForNavigation);
        locationManager_->requestWhenInUseAuthorization();
    }
    if (isSendLocation_) setSendEnabled(false);
    // The progress display stays until removeToLocation or didFailToLocateUser hides it.
    UIViewControllerHUD::showHudInView(*this, view(), KVRLocalizedStrings::text("location.ongoning"));
}

void LocationViewController::didUpdateUserLocation(media::MapView&, const media::Location& location) {
    // The latest position is named; a lookup still running for an older one is let go.
    if (!geocoder_) geocoder_ = media::Geocoder::create();
    geocoder_->cancelGeocode();
    // The lookup may finish after the screen is gone, so the callback holds it weakly and does
    // nothing if it cannot be locked.
    std::weak_ptr<LocationViewController> weak = std::static_pointer_cast<LocationViewController>(shared_from_this());
    geocoder_->reverseGeocodeLocation(location, [weak, location](const std::vector<media::Placemark>& placemarks,
                                                                 const std::optional<ui::Error>& error) {
        auto screen = weak.lock();
        // A lookup that fails or finds no place changes nothing: the coordinate, address and pin
        // keep their last values.
        if (!screen || error || placemarks.empty()) return;
        const std::string& name = placemarks.front().name;
        // An empty name is stored as no address, so the delegate can tell it from a real one.
        // Address and coordinate are set in the same callback and therefore belong to the same
        // position.
        screen->addressString_ = name.empty() ? std::nullopt : std::optional<std::string>(name);
        screen->removeToLocation({location.latitude, location.longitude});
    });
}

// Makes the coordinate the current one for both modes. It needs the map, so it can run only after
// viewDidLoad has created it.
void LocationViewController::removeToLocation(media::Coordinate coordinate) {
    UIViewControllerHUD::hideHud(*this);
    currentLocationCoordinate_ = coordinate;
    // The region is 0.01 degrees in each direction, adjusted by the map to its own shape before
    // the animated move.
    mapView_->setRegion(mapView_->regionThatFits({coordinate, kSpanDegrees, kSpanDegrees}), true);
    if (isSendLocation_) setSendEnabled(true);
    createAnnotationWithCoords(coordinate);
}

void LocationViewController::createAnnotationWithCoords(media::Coordinate coordinate) {
    // One pin is reused: it is taken off the map before its coordinate changes and then added
    // again, so repeated updates do not leave a trail of pins.
    if (annotation_) mapView_->removeAnnotation(annotation_);
    else annotation_ = std::make_shared<media::PointAnnotation>();
    annotation_->coordinate = coordinate;
    mapView_->addAnnotation(annotation_);
}

void LocationViewController::didFailToLocateUser(media::MapView&, const ui::Error& error) {
    UIViewControllerHUD::hideHud(*this);
    // Only an unknown location is reported to the user; other errors just end the progress
    // display.
    if (error.code != media::LocationErrorCode::LocationUnknown) return;
    ui::AlertView::create("", error.description, {}, KVRLocalizedStrings::text("ok"))->show();
}

void LocationViewController::didChangeAuthorizationStatus(media::LocationManager& manager,
                                                          media::AuthorizationStatus status) {
    // Asks again while the user has not decided; any other status is left as it is.
    if (status == media::AuthorizationStatus::NotDetermined) manager.requestWhenInUseAuthorization();
}

void LocationViewController::sendLocation() {
    // The delegate gets the location before the screen is popped. If the delegate is gone, the
    // screen still closes.
    if (auto delegate = delegate_.lock()) {
        delegate->sendLocationLatitude(currentLocationCoordinate_.latitude, currentLocationCoordinate_.longitude,
                                       addressString_);
    }
    goBack();
}

void LocationViewController::goBack() {
    if (auto navigation = navigationController()) navigation->popViewController(true);
}
