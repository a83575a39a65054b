# The kelvora program: the app on the desktop host (a window, or headless with --headless / --screenshot; --script
# carries out a UI script).
add_executable(kelvora ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
target_link_libraries(kelvora PRIVATE app_launch platform_scripting)
