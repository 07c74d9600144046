# The Windows resources of a program: its .rc (the icon, the version information, the manifest), and
# what it includes that the build makes: tarnwick.ico (packaging/icons) and version_info.rc, written
# here from project(VERSION).
set(TARNWICK_RESOURCE_DIR ${PROJECT_BINARY_DIR}/resources)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/version_info.rc.in
               ${TARNWICK_RESOURCE_DIR}/version_info.rc @ONLY)

function(add_program_resources target rc)
  target_sources(${target} PRIVATE ${rc})
  target_include_directories(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:RC>:${TARNWICK_RESOURCE_DIR};${TARNWICK_ICON_DIR};${PROJECT_SOURCE_DIR}/src/main>)
  # The resource compiler's output holds these files' bytes: it is made again when one changes.
  set_source_files_properties(${rc} TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS
    "${TARNWICK_ICON_ICO};${TARNWICK_RESOURCE_DIR}/version_info.rc;${PROJECT_SOURCE_DIR}/src/main/tarnwick.manifest")
  add_dependencies(${target} program_icons)
endfunction()
