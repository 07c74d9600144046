# libdeflate, 1.19 or later, as the target tarnwick_libdeflate. Before 1.19 a deflate block without
# back-references declares an empty distance code: valid deflate that zlib, Info-ZIP and 7-Zip read, but
# Windows' own extractor refuses the entry. An
# installed libdeflate is used when it is new enough (vcpkg's, a newer Debian's); otherwise its source,
# fetched once by scripts/libdeflate-source.sh (or given as TARNWICK_LIBDEFLATE_SOURCE), is built into
# the programs as a static library.
set(TARNWICK_LIBDEFLATE_SOURCE "" CACHE PATH "libdeflate's source folder, built instead of an installed libdeflate")
set(LIBDEFLATE_MINIMUM_VERSION 1.19)

if(NOT TARNWICK_LIBDEFLATE_SOURCE)
  find_path(LIBDEFLATE_INCLUDE_DIR libdeflate.h)
  find_library(LIBDEFLATE_LIBRARY NAMES deflate libdeflate deflatestatic)
  set(installed_version "")
  if(LIBDEFLATE_INCLUDE_DIR AND LIBDEFLATE_LIBRARY)
    file(STRINGS "${LIBDEFLATE_INCLUDE_DIR}/libdeflate.h" version_define REGEX "^#define LIBDEFLATE_VERSION_STRING")
    string(REGEX MATCH "[0-9]+\\.[0-9]+" installed_version "${version_define}")
  endif()
  if(installed_version VERSION_GREATER_EQUAL LIBDEFLATE_MINIMUM_VERSION)
    message(STATUS "libdeflate ${installed_version}: ${LIBDEFLATE_LIBRARY}")
    add_library(tarnwick_libdeflate INTERFACE)
    target_include_directories(tarnwick_libdeflate INTERFACE ${LIBDEFLATE_INCLUDE_DIR})
    target_link_libraries(tarnwick_libdeflate INTERFACE ${LIBDEFLATE_LIBRARY})
    return()
  endif()
  execute_process(COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/libdeflate-source.sh"
    OUTPUT_VARIABLE fetched_output RESULT_VARIABLE fetch_status)
  string(REGEX MATCH "[^\n]+\n*$" fetched_folder "${fetched_output}")
  string(STRIP "${fetched_folder}" fetched_folder)
  if(NOT fetch_status EQUAL 0 OR NOT EXISTS "${fetched_folder}/libdeflate.h")
    message(FATAL_ERROR "libdeflate ${LIBDEFLATE_MINIMUM_VERSION} or later is needed (found: "
      "'${installed_version}'), and scripts/libdeflate-source.sh could not fetch its source")
  endif()
  set(TARNWICK_LIBDEFLATE_SOURCE "${fetched_folder}" CACHE PATH "" FORCE)
endif()

file(STRINGS "${TARNWICK_LIBDEFLATE_SOURCE}/libdeflate.h" version_define REGEX "^#define LIBDEFLATE_VERSION_STRING")
string(REGEX MATCH "[0-9]+\\.[0-9]+" source_version "${version_define}")
if(source_version VERSION_LESS LIBDEFLATE_MINIMUM_VERSION)
  message(FATAL_ERROR "${TARNWICK_LIBDEFLATE_SOURCE} holds libdeflate ${source_version}; "
    "${LIBDEFLATE_MINIMUM_VERSION} or later is needed")
endif()
message(STATUS "libdeflate ${source_version}, built from ${TARNWICK_LIBDEFLATE_SOURCE}")
# Only the static library, with compression and raw deflate decompression; no programs.
set(LIBDEFLATE_BUILD_SHARED_LIB OFF CACHE BOOL "" FORCE)
set(LIBDEFLATE_BUILD_GZIP OFF CACHE BOOL "" FORCE)
set(LIBDEFLATE_BUILD_TESTS OFF CACHE BOOL "" FORCE)
add_subdirectory("${TARNWICK_LIBDEFLATE_SOURCE}" "${CMAKE_BINARY_DIR}/libdeflate" EXCLUDE_FROM_ALL SYSTEM)
add_library(tarnwick_libdeflate ALIAS libdeflate_static)
