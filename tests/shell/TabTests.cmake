# Tab bar, launch pages, the advertisement fetch and the neighbour services the start-up uses.
kelvora_test(shell_tab_tests LABEL shell
  SOURCES
    TabBarTest.cpp
    TabAdFetchTest.cpp
    TabNeighbourServicesTest.cpp
  LIBS app_shell_launch platform_testing)

# Local stores: user-default values, JSON request caches, the SQLite helper.
kelvora_test(shell_store_tests LABEL shell
  SOURCES StoreTest.cpp
  LIBS app_shell platform_testing SQLite::SQLite3)
