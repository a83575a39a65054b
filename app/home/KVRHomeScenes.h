#pragma once

#include <map>
#include <memory>
#include <string>

namespace ui {
class ViewController;
}

// The screen registered under a storyboard name, or a titled placeholder while its subsystem has not registered it,
// given the values it is opened with (KVRHomeRouteTarget). Used by the home screen and the web page's commands.
std::shared_ptr<ui::ViewController> homeScene(const std::string& storyboard, const std::string& identifier,
                                              const std::string& title,
                                              const std::map<std::string, std::string>& values = {});
