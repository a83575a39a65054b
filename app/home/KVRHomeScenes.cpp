/*
 * Finds a screen in two steps, storyboard then identifier; a miss in either ends in the same log
 * line and a null result that callers must handle.
 */
#include "app/home/KVRHomeScenes.h"

#include "app/api/ApiLog.h"
#include "app/kit/KVRHomeRouteTarget.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewController.h"

std::shared_ptr<ui::ViewController> homeScene(const std::string& storyboard, const std::string& identifier,
                                              const std::map<std::string, std::string>& values) {
    std::shared_ptr<ui::ViewController> controller;
    if (auto board = ui::Storyboard::named(storyboard)) controller = board->instantiate(identifier);
    if (!controller) {
        ApiLog::write(base::LogLine("scene not registered:").ownWords(storyboard).words("/").ownWords(identifier));
        return nullptr;
    }
    // A controller that is no KVRHomeRouteTarget is still returned, without the values. The
    // setters run in the map's key order, not in the order the caller wrote them.
    if (auto target = std::dynamic_pointer_cast<KVRHomeRouteTarget>(controller)) {
        for (const auto& [setter, value] : values) target->setHomeRouteValue(setter, value);
    }
    return controller;
}
