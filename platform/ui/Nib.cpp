/*
 * Maps names to view factories in one process-wide registry and runs them on request. Both kinds
 * of registration end up as list factories, so loading has a single path. One mutex guards the
 * map, but factories run outside it.
 */
#include "platform/ui/Nib.h"

#include <map>
#include <mutex>

#include "platform/ui/View.h"

namespace ui {

namespace {

struct NibRegistry {
    std::mutex mutex;
    std::map<std::string, Nib::Factory> factories;
};

NibRegistry& nibRegistry() {
    static NibRegistry instance;
    return instance;
}

} // namespace

void Nib::registerFactory(const std::string& name, std::function<std::shared_ptr<View>()> factory) {
    registerObjectsFactory(name, [factory = std::move(factory)]() -> std::vector<std::shared_ptr<View>> {
        // An empty factory or a null view gives an empty list, so such a name exists yet loads
        // nothing.
        auto view = factory ? factory() : nullptr;
        if (!view) return {};
        return {view};
    });
}

void Nib::registerObjectsFactory(const std::string& name, Factory factory) {
    auto& r = nibRegistry();
    std::lock_guard lock(r.mutex);
    // Registering a name again replaces its earlier factory.
    r.factories[name] = std::move(factory);
}

bool Nib::exists(const std::string& name) {
    auto& r = nibRegistry();
    std::lock_guard lock(r.mutex);
    return r.factories.count(name) > 0;
}

std::vector<std::shared_ptr<View>> Nib::load(const std::string& name) {
    Factory factory;
    {
        auto& r = nibRegistry();
        std::lock_guard lock(r.mutex);
        auto it = r.factories.find(name);
        if (it == r.factories.end()) return {};
        // Copied so it can run after the lock is released; a factory that loads another nib would
        // otherwise lock the same non-recursive mutex twice.
        factory = it->second;
    }
    if (!factory) return {};
    auto views = factory();
    std::erase(views, nullptr);
    return views;
}

std::shared_ptr<View> Nib::loadFirst(const std::string& name) {
    auto views = load(name);
    return views.empty() ? nullptr : views.front();
}

void Nib::resetForTesting() {
    auto& r = nibRegistry();
    std::lock_guard lock(r.mutex);
    r.factories.clear();
}

} // namespace ui
