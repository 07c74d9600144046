# Installs the desktop entries with the installed program's path in their Exec and TryExec lines: the
# applications menu's two entries, and the entry of Dolphin's context menu for folders and archives.
# Run by `cmake --install`, with TARNWICK_ENTRY_TEMPLATES, TARNWICK_ENTRY_STAGE, TARNWICK_BINDIR and
# TARNWICK_DATADIR set before it (CMakeLists.txt beside this file).

set(program "${CMAKE_INSTALL_PREFIX}/${TARNWICK_BINDIR}/tarnwick")
if(program MATCHES "[\n\r\t]")
  message(FATAL_ERROR "cannot write a desktop entry for ${program}: a line break or tab cannot be in its Exec line")
endif()
# An Exec line's program is one word: as it is when it holds none of the characters the entry's rules
# reserve (a plain path also suits xdg-open, which reads the first word without unquoting it), otherwise
# in double quotes with ", `, $ and \ escaped. Every value then escapes \ once more, and % stands for
# itself as %%.
if(program MATCHES "^[A-Za-z0-9_/.,+@:=-]+$")
  set(exec_word "${program}")
else()
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec_word "${program}")
  set(exec_word "\"${exec_word}\"")
endif()
string(REPLACE "\\" "\\\\" TARNWICK_EXEC "${exec_word}")
string(REPLACE "%" "%%" TARNWICK_EXEC "${TARNWICK_EXEC}")
string(REPLACE "\\" "\\\\" TARNWICK_TRY_EXEC "${program}")

foreach(entry tarnwick.desktop tarnwick-check.desktop tarnwick-check-servicemenu.desktop)
  configure_file("${TARNWICK_ENTRY_TEMPLATES}/${entry}.in" "${TARNWICK_ENTRY_STAGE}/${entry}" @ONLY)
endforeach()
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${TARNWICK_DATADIR}/applications" TYPE FILE
     FILES "${TARNWICK_ENTRY_STAGE}/tarnwick.desktop" "${TARNWICK_ENTRY_STAGE}/tarnwick-check.desktop")
# Dolphin offers folders through this entry, outside the applications folder, so that no desktop ever
# takes the check window as the default opener of folders (a MimeType of inode/directory in an
# application's entry makes it one wherever no default is set). Executable, as Dolphin asks of it.
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${TARNWICK_DATADIR}/kio/servicemenus" TYPE FILE
     FILES "${TARNWICK_ENTRY_STAGE}/tarnwick-check-servicemenu.desktop" RENAME tarnwick-check.desktop
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
