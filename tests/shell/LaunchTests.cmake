# Start-up sequence, current-user restore, push and message routing, URL hand-over.
kelvora_test(shell_launch_tests LABEL shell
  SOURCES LaunchStartUpTest.cpp RestoreUserTest.cpp PushRoutingTest.cpp
  LIBS app_shell_launch platform_testing SQLite::SQLite3)
