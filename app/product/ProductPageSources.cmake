# The glasses and accessory product pages that assemble the views above.
list(APPEND PRODUCT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/KVRProductDetailViewController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KVRMerchandiseDetailViewController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProductPageOpener.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProductPageStoryboards.cpp
)
