# Launch sequence, current-user restore, push and URL routing.
list(APPEND SHELL_LAUNCH_SOURCES
  KVRAppServices.cpp
  KVRLocalizedStrings.cpp
  KVRObjectStore.cpp
  KVRPushRouter.cpp
  KVRURLHandOver.cpp
  KVRUserRestore.cpp
  TTNotificationService.cpp
)
