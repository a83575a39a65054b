# Product detail record, stacked panels, rows, accessory frame sheet and goods list.
list(APPEND PRODUCT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/KVRGlassDetailObj.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detailCell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DetailBottomView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KVRDetailWebView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KVRMerchandizeWebView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KVRDetailCommentView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KVRMerchandizeCommentView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KVRDetailScrollView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KVRMerchandizeScrollView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KVRMerchandizeSelectFrameView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MerchandiseListCell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KVRMerchandiseListViewController.cpp
)
