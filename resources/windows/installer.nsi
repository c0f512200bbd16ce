; Clipvane's installer: the two programs and the help page in Program Files,
; a Start-menu entry and an uninstaller; nothing else. A silent install and
; uninstall take /S. scripts/windows/build.sh runs makensis on this with
; BIN (the built programs), HELP (the help page), ICON and OUT defined.
Unicode true
SetCompressor /SOLID lzma
!include "MUI2.nsh"

Name "Clipvane 1.0"
OutFile "${OUT}"
InstallDir "$PROGRAMFILES\Clipvane"
InstallDirRegKey HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\Clipvane" "InstallLocation"
RequestExecutionLevel admin
BrandingText "Clipvane 1.0"

VIProductVersion "1.0.0.0"
VIAddVersionKey "ProductName" "Clipvane"
VIAddVersionKey "CompanyName" "Tolrand"
VIAddVersionKey "FileDescription" "Clipvane installer"
VIAddVersionKey "FileVersion" "1.0"
VIAddVersionKey "ProductVersion" "1.0"
VIAddVersionKey "LegalCopyright" "Copyright (c) 2026 Tolrand"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\clipvane.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Clipvane"

Section "Clipvane"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${BIN}/clipvane.exe"
  File "${BIN}/clipvane-cli.exe"
  File "${HELP}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Clipvane.lnk" "$INSTDIR\clipvane.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Clipvane 1.0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "1.0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Tolrand"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\clipvane.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Takes away what the installer put down and what the program made for its
; own use: the settings and markers it keeps beside itself when it may
; write there, the converter's tool folder and the work files. The user's
; videos, and the settings kept under their own profile, stay.
!macro RemoveWorkFolder root
  Delete "${root}\tolrand_temp_folder_3\temp.*"
  RMDir "${root}\tolrand_temp_folder_3"
!macroend

Section "Uninstall"
  SetShellVarContext all
  Delete "$INSTDIR\clipvane.exe"
  Delete "$INSTDIR\clipvane-cli.exe"
  Delete "$INSTDIR\help.htm"
  Delete "$INSTDIR\set.txt"
  Delete "$INSTDIR\done.txt"
  Delete "$INSTDIR\done2.txt"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Clipvane.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  RMDir /r "$WINDIR\tolrand_yt_1"
  StrCpy $0 "$WINDIR" 2
  !insertmacro RemoveWorkFolder "$0"
  SetShellVarContext current
  RMDir /r "$LOCALAPPDATA\tolrand_yt_1"
  !insertmacro RemoveWorkFolder "$LOCALAPPDATA"
SectionEnd
