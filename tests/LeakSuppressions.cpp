// Fontconfig keeps the fonts it has matched for the life of the process (pango and cairo hold on to them), and
// it cannot be shut down safely while they are referenced. libstrophe (the chat's XMPP library) keeps the state of
// a password sign-in (SCRAM) that the server cut off before answering, and never frees it. SDL's video back ends
// keep a few allocations past SDL_Quit, some made on threads of their own, which a test's own pause of the leak
// checker does not cover. The leak checker of sanitizer builds is told so here; in other builds this function is
// never called.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libstrophe.so\nleak:libSDL2\n";
}
