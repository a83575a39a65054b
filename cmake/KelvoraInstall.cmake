# What `cmake --install` puts where, below the prefix (the programs find the rest from their own folder, bin/):
#   bin/                                kelvora, kelvora-shop-server, kelvora-demo (the app against the demo shop)
#   lib/kelvora/                        the movie and phone-number modules (and, in builds that make them, the
#                                       project's shared libraries the programs link)
#   share/kelvora/resources/            the app's resources
#   share/kelvora/demo/                 the demo shop's catalogue, replies and pictures
#   share/applications/kelvora.desktop  the menu entry, which starts kelvora-demo
#   share/icons/hicolor/*/apps/         the menu entry's icon at each size
#   share/doc/kelvora/README.md

set(KELVORA_INSTALLED_PROGRAMS kelvora kelvora-shop-server)
install(TARGETS ${KELVORA_INSTALLED_PROGRAMS} RUNTIME DESTINATION bin)
install(TARGETS kelvora_movie kelvora_phone LIBRARY DESTINATION lib/kelvora)

if(KELVORA_SHARED_LIBS)
  set(libraries "")
  foreach(program IN LISTS KELVORA_INSTALLED_PROGRAMS)
    kelvora_linked_shared_libraries(${program} libraries)
  endforeach()
  install(TARGETS ${libraries} LIBRARY DESTINATION lib/kelvora)
  # Installed, each finds them beside the modules.
  set_target_properties(${KELVORA_INSTALLED_PROGRAMS} PROPERTIES INSTALL_RPATH "$ORIGIN/../lib/kelvora")
  set_target_properties(${libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/ DESTINATION share/kelvora/resources)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/tests/fixtures/demo/ DESTINATION share/kelvora/demo)

# kelvora-demo: one script for the installed programs and for the build's (scripts/run.sh), so that both start the
# demo alike. Installed, it finds the programs beside itself and the catalogue under share/; the build's names the
# build's programs and the catalogue of the source tree.
set(KELVORA_DEMO_MADE_FOR "Installed with Kelvora ${PROJECT_VERSION}.")
set(KELVORA_DEMO_APP "$here/kelvora")
set(KELVORA_DEMO_SHOP "$here/kelvora-shop-server")
set(KELVORA_DEMO_CATALOGUE "$here/../share/kelvora/demo")
# Without a home there is no folder of the user's for the log: the demo says so rather than write in a shared one.
set(KELVORA_DEMO_LOG
  "\${XDG_STATE_HOME:-\${HOME:?is not set, and neither is XDG_STATE_HOME: no folder for the demo shop log}/.local/state}/kelvora/demo-shop.log")
configure_file(${PROJECT_SOURCE_DIR}/tools/kelvora-demo.in ${PROJECT_BINARY_DIR}/generated/installed/kelvora-demo
  @ONLY)
install(PROGRAMS ${PROJECT_BINARY_DIR}/generated/installed/kelvora-demo DESTINATION bin)
set(KELVORA_DEMO_MADE_FOR "Made by CMake for the programs of the build in ${PROJECT_BINARY_DIR}.")
set(KELVORA_DEMO_APP "$<TARGET_FILE:kelvora>")
set(KELVORA_DEMO_SHOP "$<TARGET_FILE:kelvora-shop-server>")
set(KELVORA_DEMO_CATALOGUE "${PROJECT_SOURCE_DIR}/tests/fixtures/demo")
set(KELVORA_DEMO_LOG "${PROJECT_BINARY_DIR}/kelvora-shop-server.log")
configure_file(${PROJECT_SOURCE_DIR}/tools/kelvora-demo.in ${PROJECT_BINARY_DIR}/generated/kelvora-demo.in @ONLY)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/kelvora-demo INPUT ${PROJECT_BINARY_DIR}/generated/kelvora-demo.in
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(FILES ${PROJECT_SOURCE_DIR}/desktop/kelvora.desktop DESTINATION share/applications)
# desktop/icons holds kelvora-<size>.png at each size (kelvora-image-gen --icons draws them).
file(GLOB icons ${PROJECT_SOURCE_DIR}/desktop/icons/kelvora-*.png)
foreach(icon IN LISTS icons)
  string(REGEX MATCH "kelvora-([0-9]+)\\.png$" found ${icon})
  install(FILES ${icon} DESTINATION share/icons/hicolor/${CMAKE_MATCH_1}x${CMAKE_MATCH_1}/apps RENAME kelvora.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION share/doc/kelvora)
