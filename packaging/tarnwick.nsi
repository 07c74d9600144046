; The Windows installer: installs Tarnwick for the current user only (no administrator), adds two
; Start-menu entries (the program, and its check window), a right-click entry "用 Tarnwick 校验" on
; .zip files, .md5 files and folders, and an uninstaller that removes exactly what was installed.
; The file is UTF-8: makensis -INPUTCHARSET UTF8.
; makensis -DVERSION=<x.y> -DFILE_LISTS=<folder of install.nsh, uninstall.nsh> -DOUTPUT_FILE=<setup.exe>
;          -DICON=<tarnwick.ico>
; (scripts/package-windows.sh writes the file lists from the package folder; the build makes the icon.)
; A 64-bit installer for the 64-bit program (and one that runs where only 64-bit Windows programs run).
Target amd64-unicode
SetCompressor /SOLID lzma

!define PRODUCT "Tarnwick"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; The Explorer entries, per user: HKCU\Software\Classes is the user's part of HKEY_CLASSES_ROOT.
!define CLASSES "Software\Classes"
!define VERB "TarnwickCheck"
!define VERB_TEXT "用 Tarnwick 校验"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTPUT_FILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
; A second install goes where the first went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

; The installer and the uninstaller show the program's own icon.
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!include "MUI2.nsh"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; The last page offers to start the program at once.
!define MUI_FINISHPAGE_RUN "$INSTDIR\tarnwick.exe"
!define MUI_FINISHPAGE_RUN_TEXT "运行 ${PRODUCT}"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

; The right-click entry on the items of one class: runs the check window on the item clicked.
!macro ADD_CHECK_VERB CLASS
  WriteRegStr HKCU "${CLASS}\shell\${VERB}" "" "${VERB_TEXT}"
  WriteRegStr HKCU "${CLASS}\shell\${VERB}" "Icon" "$INSTDIR\tarnwick.exe"
  WriteRegStr HKCU "${CLASS}\shell\${VERB}\command" "" '"$INSTDIR\tarnwick.exe" "%1"'
!macroend

; Removes the entry, then the keys above it that the entry alone needed (left when anything else
; is in them).
!macro REMOVE_CHECK_VERB CLASS
  DeleteRegKey HKCU "${CLASS}\shell\${VERB}"
  DeleteRegKey /ifempty HKCU "${CLASS}\shell"
  DeleteRegKey /ifempty HKCU "${CLASS}"
!macroend

Section "Install"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  !include "${FILE_LISTS}/install.nsh"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  ; Both entries show the icon that tarnwick.exe carries (its first).
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\tarnwick.exe" "" "$INSTDIR\tarnwick.exe" 0
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT} 校验.lnk" "$INSTDIR\tarnwick.exe" "--check" "$INSTDIR\tarnwick.exe" 0

  !insertmacro ADD_CHECK_VERB "${CLASSES}\SystemFileAssociations\.zip"
  !insertmacro ADD_CHECK_VERB "${CLASSES}\SystemFileAssociations\.md5"
  !insertmacro ADD_CHECK_VERB "${CLASSES}\Directory"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tarnwick.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT} 校验.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  ; Only the installed files: a folder the user chose may hold files of their own, which stay.
  !include "${FILE_LISTS}/uninstall.nsh"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  !insertmacro REMOVE_CHECK_VERB "${CLASSES}\SystemFileAssociations\.zip"
  !insertmacro REMOVE_CHECK_VERB "${CLASSES}\SystemFileAssociations\.md5"
  DeleteRegKey /ifempty HKCU "${CLASSES}\SystemFileAssociations"
  !insertmacro REMOVE_CHECK_VERB "${CLASSES}\Directory"
  ; What the program keeps per user: its settings, the file of its folder locks, and the last folder of
  ; Qt's file dialogs (a key shared with other Qt programs, which lose only the folder their dialogs
  ; open at).
  DeleteRegKey HKCU "Software\${PRODUCT}"
  RMDir /r "$LOCALAPPDATA\${PRODUCT}\locks"
  RMDir "$LOCALAPPDATA\${PRODUCT}"
  DeleteRegKey HKCU "Software\QtProject\OrganizationDefaults\FileDialog"
  DeleteRegKey /ifempty HKCU "Software\QtProject\OrganizationDefaults"
  DeleteRegKey /ifempty HKCU "Software\QtProject"
SectionEnd
