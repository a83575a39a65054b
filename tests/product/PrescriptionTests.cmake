# Prescriptions: value texts and wheels, cards, list, editor, popups, photo upload and the chooser.
kelvora_test(product_prescription_tests LABEL product
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PrescriptionValueTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PrescriptionListTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PrescriptionEditorTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PrescriptionScreenshotTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PrescriptionPopupTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PrescriptionChooserTest.cpp
  LIBS app_product app_account app_kit app_api platform_media platform_render platform_testing)
