#pragma once

#include <functional>

#include "platform/ui/Application.h"

namespace scripting {

// The desktop host with its script runner: what `kelvora` runs. It reads the host's command line; with
// `--script FILE` it reads and checks the whole script before anything launches (a file that cannot be read or a
// wrong line ends the program at once with exit code 2, naming the line), then runs the app as usual, headless
// or in its window, and carries out the script's steps on the main run loop once the first screen has settled.
// A failed step ends the run with exit code 1 after printing the line, the step, why it failed and the visible
// texts; all steps passing (or `quit`) ends it with 0. Without `--script` it is the plain host. Either way it plays
// the phone's part in what the app hands to the system (media::SystemUrlHandlers::registerVisible, with the computer's
// browser while a window is open) for every scheme nobody took before.
class ScriptedHost {
public:
    static int main(int argc, char** argv, const ui::Application::DelegateFactory& delegateFactory,
                    std::function<bool()> hasPendingWork = {});
};

} // namespace scripting
