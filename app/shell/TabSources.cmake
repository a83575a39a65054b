# Tab bar, guide and advertisement launch pages, local stores.
list(APPEND SHELL_TAB_SOURCES)
