# Launch sequence, current-user restore, push and URL routing.
list(APPEND SHELL_LAUNCH_SOURCES)
