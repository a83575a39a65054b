# Older guides, appearance presets, test-build mark, update prompt, highlight views, system service, ticker and
# location service.
kelvora_test(shell_periphery_tests LABEL shell
  SOURCES
    PeripheryKitViewTest.cpp
    PeripheryServiceTest.cpp
    PeripheryLocationTest.cpp
    PeripheryGuideTest.cpp
  LIBS app_shell platform_testing)
