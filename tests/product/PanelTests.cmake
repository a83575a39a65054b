# Product detail record, page panels, rows, accessory frame sheet and goods list.
kelvora_test(product_panel_tests LABEL product
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DetailRecordTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PanelRowTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PanelSwitchTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PanelFrameSheetTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PanelMerchandiseListTest.cpp
  LIBS app_product app_kit app_api platform_testing)
