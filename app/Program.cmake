# The kelvora program: the app on the desktop host (a window, or headless with --headless / --screenshot; --script
# carries out a UI script).
add_executable(kelvora ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
target_link_libraries(kelvora PRIVATE app_launch platform_scripting kelvora_version)
# The release build lays out the functions a start runs side by side (app/startup-order.txt, written by
# scripts/startup-order.sh), so that a start maps a fraction of the program's code rather than nearly all of it.
if(KELVORA_LLD AND KELVORA_LLD_PROGRAM)
  set(startup_order ${CMAKE_CURRENT_SOURCE_DIR}/startup-order.txt)
  target_link_options(kelvora PRIVATE
    $<$<CONFIG:Release>:-Wl,--symbol-ordering-file=${startup_order},--no-warn-symbol-ordering>)
  set_property(TARGET kelvora APPEND PROPERTY LINK_DEPENDS ${startup_order})
endif()
