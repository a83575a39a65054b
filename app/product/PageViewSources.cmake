# Glasses page table, sheets, top bar, strip, menu, footer and the accessory table.
list(APPEND PRODUCT_SOURCES)
