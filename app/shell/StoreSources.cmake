# TTSaveTool, FileManager, FileCache and DBdatebase.
list(APPEND SHELL_STORE_SOURCES
  DBdatebase.cpp
  FileCache.cpp
  FileManager.cpp
  TTSaveTool.cpp
)
