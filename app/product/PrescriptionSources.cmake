# Prescriptions: value texts and wheels, the chooser's cards, the list with its cards, the editor, the popups,
# the photo upload and the lens-with-prescription chooser.
list(APPEND PRODUCT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/OptometryValueTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OptometryEditorWheel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OptometryValueList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SelectedGlassCell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OptometryTextCell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OptometryImageCell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CheckButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OptometryFooterView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KVRAddAlertView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KVRPopupCardView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KVROptometryAlertView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OptometryCell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OptometryListViewController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AddOptometryListViewController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlassUploadViewController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlassSelectedViewController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlassSelectedViewControllerForm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrescriptionStoryboards.cpp
)
