// Fontconfig keeps its font cache for the whole process; leak checks of sanitizer builds should not report it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
