# Glasses page table, sheets, top bar, strip, menu, footer and the accessory table.
list(APPEND PRODUCT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/KVRDetailView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KVRMerchandizeDetailView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detailCommentView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KVRSideSheetView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KVRdetailSelectFrameView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detailSelectFrameColorCell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detailSelectFrameSizeCell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detailSelectFrameHeadView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KVRdetailSelectGlassView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/glassLensCell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KVRMessageBtn.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DetailTopView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KVRdetailHistoryView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detailHistoryCell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KVRdetailMoreView.cpp
)
