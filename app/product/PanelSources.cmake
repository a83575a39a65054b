# Product detail record, stacked panels, rows, accessory frame sheet and goods list.
list(APPEND PRODUCT_SOURCES)
