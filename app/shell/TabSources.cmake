# Tab bar, guide and advertisement launch pages, the advertisement fetch, and the app's storyboard registry.
list(APPEND SHELL_TAB_SOURCES
  KVRADPageLoader.cpp
  KVRADPageView.cpp
  KVRGuidanceView.cpp
  KVRTabBarController.cpp
  KelvoraStoryboards.cpp
)
