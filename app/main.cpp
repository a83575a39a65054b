// The kelvora program: the app on the desktop host. Ctrl-C (SIGINT) and SIGTERM end it cleanly and at once: the host
// stops after the turn under way, whatever the app keeps queuing, then the application terminates (the delegate saves
// its store and tells the chat library). A second signal ends the process on the spot, for a turn that never ends.

#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "app/kit/AppDelegate.h"
#include "app/launch/KVRAppServices.h"
#include "app/launch/KVRProgramHelp.h"
#include "platform/render/Host.h"
#include "platform/render/HostOptions.h"
#include "platform/scripting/ScriptedHost.h"
#include "platform/ui/Application.h"

namespace {

std::atomic<bool> terminated{false};

void terminateOnce() {
    if (terminated.exchange(true)) return;
    ui::Application::shared().terminate();
}

// Waits for the stop signals on a thread of its own (every thread has them blocked) and asks the host to stop, which
// it sees between two turns of the main run loop without waiting for a task of its own to come up; main() then
// terminates the application. Everything the app stores is written through to a file renamed into place, so ending
// on a second signal loses no file.
void watchStopSignals(sigset_t signals) {
    std::thread([signals] {
        int received = 0;
        bool asked = false;
        while (sigwait(&signals, &received) == 0) {
            if (asked) std::_Exit(128 + received);
            asked = true;
            render::Host::requestStop();
        }
    }).detach();
}

} // namespace

int main(int argc, char** argv) {
    // A request for help, or a command line that cannot be used, is answered before anything starts.
    const auto arguments = render::HostOptions::parse(argc, argv);
    if (!arguments.options) {
        std::cerr << "kelvora: " << arguments.error << "\n" << render::Host::kUsage << "\n";
        return render::Host::kUsageErrorCode;
    }
    if (arguments.options->help) {
        std::cout << render::Host::help(KVRProgramHelp::environment()) << std::flush;
        return 0;
    }
    // Every file the app makes is created private on purpose; a umask that allows nobody else anything covers what
    // a library might still create on its own.
    ::umask(077);
    // The worker threads (decoding, storing, the network) mostly hold short-lived buffers: a few shared malloc arenas
    // keep less freed memory lying idle than one arena per thread.
    mallopt(M_ARENA_MAX, 4);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Before any other thread starts, so that all of them inherit the mask and only the watcher hears the signals.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    watchStopSignals(signals);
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
