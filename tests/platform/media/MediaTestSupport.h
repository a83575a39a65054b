/*
 * Puts process-wide state back to its start both before and after a test, because the services
 * live in singletons and static functions that would carry settings from one test to the next.
 * Setup installs the clock and then resets the services; teardown first lets background work end,
 * then undoes the rest.
 */
#pragma once

// A fixture shared by the device-service tests: its own sandbox home, a manual clock, a fresh run loop and
// application, a visible window to present sheets from, and every device service back in its starting state.

#include <gtest/gtest.h>

#include <memory>

#include "platform/base/Clock.h"
#include "platform/base/Dispatch.h"
#include "platform/base/RunLoop.h"
#include "platform/media/AudioDevices.h"
#include "platform/media/AudioSession.h"
#include "platform/media/ImagePicker.h"
#include "platform/media/LocationManager.h"
#include "platform/media/MailComposeViewController.h"
#include "platform/media/MessageComposeViewController.h"
#include "platform/media/MovieModuleLoader.h"
#include "platform/media/ProximitySensor.h"
#include "platform/media/SystemSound.h"
#include "platform/media/SystemUrlHandlers.h"
#include "platform/media/Geocoder.h"
#include "platform/testing/TemporaryHome.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace mediatest {

// A derived fixture that overrides SetUp has to call this one first. The temporary home is a
// member, so it exists before SetUp and outlasts TearDown.
class MediaTest : public ::testing::Test {
protected:
    void SetUp() override {
        base::RunLoop::main().resetForTesting();
        clock_ = std::make_shared<base::ManualClock>();
        // Installed before the services are reset, so that a time read during the reset is already
        // the manual one.
        base::Clock::setCurrent(clock_);
        resetAll();
    }

    void TearDown() override {
        // Comes first, so that no background task is still using the services while they are
        // reset, or posts to the main loop after it has been cleared.
        base::dispatch::waitForBackgroundIdle();
        window_.reset();
        resetAll();
        base::RunLoop::main().resetForTesting();
        base::Clock::setCurrent(nullptr);
    }

    static void resetAll() {
        ui::Application::shared().resetForTesting();
        media::LocationManager::resetForTesting();
        // An empty handler means none is set, and a lookup then finds no result.
        media::Geocoder::setReverseGeocodingHandler({});
        media::SystemSound::resetForTesting();
        media::ImagePicker::resetForTesting();
        media::MailComposeViewController::resetForTesting();
        media::MessageComposeViewController::resetForTesting();
        media::SystemUrlHandlers::resetForTesting();
        media::AudioSession::shared().resetForTesting();
        media::AudioDevices::resetForTesting();
        media::ProximitySensor::shared().resetForTesting();
        media::MovieModuleLoader::shared().setModulePathForTesting({});
    }

    // A controller on screen to present sheets from.
    std::shared_ptr<ui::ViewController> showRoot() {
        root_ = std::make_shared<ui::ViewController>();
        window_ = ui::Window::create();
        // The controller is in place before the window is shown, so sheets have something to be
        // presented from.
        window_->setRootViewController(root_);
        window_->makeKeyAndVisible();
        return root_;
    }

    ::testing::TemporaryHome home_;
    std::shared_ptr<base::ManualClock> clock_;
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::ViewController> root_;
};

} // namespace mediatest
