/*
 * Keeps one process-wide table from storyboard name to scene factories and builds controllers from
 * it. A Storyboard object holds just its name and looks the table up again on each call, so scenes
 * registered after `named` returned are still found, and an object kept across a reset yields
 * nullptr until its name is registered again. One mutex guards the table, and no factory runs
 * while it is held.
 */
#include "platform/ui/Storyboard.h"

#include <map>
#include <mutex>

#include "platform/ui/ViewController.h"

namespace ui {

namespace {

struct Scenes {
    // Each identifier once, in registration order; the map sorts by key and can't tell which scene
    // came first.
    std::vector<std::string> order;
    std::map<std::string, Storyboard::Factory> factories;
    std::string initial;
};

struct StoryboardRegistry {
    std::mutex mutex;
    std::map<std::string, Scenes> storyboards;
};

// Built on first use, so registering from another file's static initialiser works too.
StoryboardRegistry& storyboardRegistry() {
    static StoryboardRegistry instance;
    return instance;
}

} // namespace

void Storyboard::registerFactory(const std::string& storyboardName, const std::string& identifier, Factory factory) {
    auto& r = storyboardRegistry();
    std::lock_guard lock(r.mutex);
    auto& scenes = r.storyboards[storyboardName];
    // Registering again replaces the factory but keeps the place: A, B, A leaves the order A, B.
    if (!scenes.factories.count(identifier)) scenes.order.push_back(identifier);
    scenes.factories[identifier] = std::move(factory);
}

void Storyboard::setInitialIdentifier(const std::string& storyboardName, const std::string& identifier) {
    auto& r = storyboardRegistry();
    std::lock_guard lock(r.mutex);
    // Creates the entry if needed, so this may come before the scenes are registered. The
    // identifier isn't checked here.
    r.storyboards[storyboardName].initial = identifier;
}

std::shared_ptr<Storyboard> Storyboard::named(const std::string& name) {
    auto& r = storyboardRegistry();
    std::lock_guard lock(r.mutex);
    if (!r.storyboards.count(name)) return nullptr;
    return std::make_shared<Storyboard>(name);
}

void Storyboard::resetForTesting() {
    auto& r = storyboardRegistry();
    std::lock_guard lock(r.mutex);
    r.storyboards.clear();
}

std::shared_ptr<ViewController> Storyboard::instantiate(const std::string& identifier) const {
    Factory factory;
    {
        auto& r = storyboardRegistry();
        std::lock_guard lock(r.mutex);
        auto board = r.storyboards.find(name_);
        if (board == r.storyboards.end()) return nullptr;
        auto scene = board->second.factories.find(identifier);
        if (scene == board->second.factories.end()) return nullptr;
        factory = scene->second;
    }
    // Called outside the lock: a factory may instantiate other scenes.
    auto controller = factory ? factory() : nullptr;
    if (controller) controller->awakeFromNib();
    return controller;
}

std::shared_ptr<ViewController> Storyboard::instantiateInitial() const {
    std::string identifier;
    {
        auto& r = storyboardRegistry();
        std::lock_guard lock(r.mutex);
        auto board = r.storyboards.find(name_);
        if (board == r.storyboards.end()) return nullptr;
        identifier = board->second.initial;
        if (identifier.empty() && !board->second.order.empty()) identifier = board->second.order.front();
    }
    // The lock is released by now; `instantiate` takes the same non-recursive mutex and would
    // deadlock otherwise.
    return identifier.empty() ? nullptr : instantiate(identifier);
}

std::vector<std::string> Storyboard::identifiers() const {
    auto& r = storyboardRegistry();
    std::lock_guard lock(r.mutex);
    auto board = r.storyboards.find(name_);
    return board == r.storyboards.end() ? std::vector<std::string>{} : board->second.order;
}

} // namespace ui
