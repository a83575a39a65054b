#pragma once

#include <map>
#include <memory>
#include <string>

namespace ui {
class ViewController;
}

// The screen registered under a storyboard name, given the values it is opened with (KVRHomeRouteTarget); nothing
// for a scene nobody registered, which is logged with its name so that a missing registration shows. Used by the
// home screen and the web page's commands.
std::shared_ptr<ui::ViewController> homeScene(const std::string& storyboard, const std::string& identifier,
                                              const std::map<std::string, std::string>& values = {});
