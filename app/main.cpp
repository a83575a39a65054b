// The kelvora program: the app on the desktop host. Ctrl-C (SIGINT) and SIGTERM end it cleanly and at once: the host
// stops after the turn under way, whatever the app keeps queuing, then the application terminates (the delegate saves
// its store and tells the chat library). Should one call hold the main thread, the process ends anyway a moment
// later, and a second signal ends it on the spot (base::StopSignalWatcher).

#include <malloc.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "app/kit/AppDelegate.h"
#include "app/launch/KVRAppServices.h"
#include "app/launch/KVRProgramHelp.h"
#include "platform/base/Bundle.h"
#include "platform/base/LogLine.h"
#include "platform/base/StopSignalWatcher.h"
#include "platform/render/Host.h"
#include "platform/render/HostOptions.h"
#include "platform/scripting/ScriptedHost.h"
#include "platform/ui/Application.h"
#include "KelvoraVersion.h"

namespace {

std::atomic<bool> terminated{false};

void terminateOnce() {
    if (terminated.exchange(true)) return;
    ui::Application::shared().terminate();
}

} // namespace

int main(int argc, char** argv) {
    // A request for help, or a command line that cannot be used, is answered before anything starts.
    const auto arguments = render::HostOptions::parse(argc, argv);
    if (!arguments.options) return render::Host::refuseCommandLine(arguments.error);
    if (arguments.options->help) {
        std::cout << render::Host::help(KVRProgramHelp::environment()) << std::flush;
        return 0;
    }
    if (arguments.options->version) {
        std::cout << "kelvora " << kelvoraVersion() << std::endl;
        return 0;
    }
    // The pictures, pages and texts of every screen: without them there is nothing to show.
    if (const auto missing = base::Bundle::main().missingResources()) {
        std::cerr << base::LogLine("kelvora: the app's resources are missing: ").ownWords(*missing).str() << std::endl;
        return 1;
    }
    // Every file the app makes is created private on purpose; a umask that allows nobody else anything covers what
    // a library might still create on its own.
    ::umask(077);
    // The worker threads (decoding, storing, the network) mostly hold short-lived buffers: a few shared malloc arenas
    // keep less freed memory lying idle than one arena per thread.
    mallopt(M_ARENA_MAX, 4);
    // Before any other thread starts, so that all of them leave the stop signals to the watcher. A stop asked by a
    // signal ends the host's run; the way out below is the same as for a closed window.
    base::StopSignalWatcher::start(render::Host::requestStop);
    // The libraries the first screen needs set themselves up on threads of their own while the app launches: the
    // network's and the text's side by side, as the first screen wants both at about the same time.
    std::thread preparingNetwork(KVRAppServices::prepareNetworkLibraries);
    std::thread preparingText(KVRAppServices::prepareTextLibraries);

    KVRAppServices::connectChatService();
    KVRAppServices::connectLocationServices();
    const int code = scripting::ScriptedHost::main(
        argc, argv, [] { return KVRAppServices::makeAppDelegate(); },
        [] { return KVRAppServices::hasPendingReplies(); });
    // A closed window, a written screenshot or the end of a script (passed or failed) ends the app as well.
    preparingNetwork.join();
    preparingText.join();
    if (code != render::Host::kUsageErrorCode) terminateOnce();
    // Worker threads stop, and the run loop drops whatever they still post, before any static goes away.
    KVRAppServices::shutDown();
    // Only tearing down is left: a stop signal's deadline passing now ends the process with this run's own code.
    base::StopSignalWatcher::leaving(code);
    // Everything worth keeping is stored by now. The process ends without tearing down what the system takes back
    // anyway (caches, pictures, the libraries' own state), which took longer than the rest of the way out. Builds
    // with the address sanitizer tear it all down, so that its leak check still sees everything.
    std::cout.flush();
    std::fflush(nullptr);
#ifndef KELVORA_ADDRESS_SANITIZER
    std::_Exit(code);
#endif
    return code;
}
