# Older guide screens, appearance presets, test-build mark, update prompt, highlight views, system service,
# ticker and location service. SHELL_PERIPHERY_SOURCES join app_shell; SHELL_PERIPHERY_HTTP_SOURCES join
# app_shell_http (for code that calls the API client).
list(APPEND SHELL_PERIPHERY_SOURCES
  KVRTestMarkView.cpp
  TTAppearance.cpp
  TTGlobalTimer.cpp
  TTGuidePages.cpp
  TTGuideView.cpp
  TTGuideViewController.cpp
  TTHighlightPanel.cpp
  TTHighlightView.cpp
  TTLocationService.cpp
  TTPageControl.cpp
  TTRoundedCornerView.cpp
  TTSystemService.cpp
  TTUpdateAppVersion.cpp
)
