# System libraries, all from Debian packages (scripts/install-deps.sh installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(AMRNB REQUIRED IMPORTED_TARGET opencore-amrnb)
pkg_check_modules(STROPHE REQUIRED IMPORTED_TARGET libstrophe)
# The XML parser libstrophe builds its stanzas with: the chat relay reads the stream with it first.
find_package(EXPAT REQUIRED)

find_library(PHONENUMBER_LIBRARY NAMES phonenumber REQUIRED)
find_path(PHONENUMBER_INCLUDE_DIR phonenumbers/phonenumberutil.h REQUIRED)
add_library(kelvora_phonenumber INTERFACE)
target_link_libraries(kelvora_phonenumber INTERFACE ${PHONENUMBER_LIBRARY})
target_include_directories(kelvora_phonenumber SYSTEM INTERFACE ${PHONENUMBER_INCLUDE_DIR})

# Debian's cpp-httplib is a compiled library: link it, and compile its header with the feature macros it was built
# with (they change the layout of its classes).
pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(kelvora_httplib INTERFACE)
target_link_libraries(kelvora_httplib INTERFACE PkgConfig::CPP_HTTPLIB Threads::Threads)

if(KELVORA_BUILD_TESTS OR KELVORA_FUZZ)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(KELVORA_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
