# TTSaveTool, FileManager, FileCache and DBdatebase.
list(APPEND SHELL_STORE_SOURCES)
