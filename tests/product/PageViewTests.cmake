# Glasses page table, sheets, top bar, strip, menu, footer and the accessory table.
kelvora_test(product_page_view_tests LABEL product
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ProductTableTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CommentFooterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ChoiceSheetTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PageBarsTest.cpp
  LIBS app_product platform_testing)
