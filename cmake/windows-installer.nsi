; The Windows installer of the release (scripts/windows.sh): makensis -DVERSION=... -DSOURCE=DIR -DOUTFILE=FILE
; Installs the release folder's files under Program Files\QUORIX, adds Start menu entries for both
; programs and an uninstaller.
Unicode true
!include "x64.nsh"
Name "QUORIX Testbench and Workbench ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\QUORIX"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Install"
  SetOutPath "$INSTDIR"
  File /x "*.zip" /x "*-setup.exe" "${SOURCE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\QUORIX"
  CreateShortcut "$SMPROGRAMS\QUORIX\Testbench.lnk" "$INSTDIR\testbench.exe"
  CreateShortcut "$SMPROGRAMS\QUORIX\Workbench.lnk" "$INSTDIR\workbench.exe"
  CreateShortcut "$SMPROGRAMS\QUORIX\Uninstall.lnk" "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\QUORIX" "DisplayName" "QUORIX Testbench and Workbench"
  WriteRegStr HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\QUORIX" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\QUORIX" "UninstallString" "$\"$INSTDIR\uninstall.exe$\""
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\QUORIX\*.lnk"
  RMDir "$SMPROGRAMS\QUORIX"
  RMDir /r "$INSTDIR"
  DeleteRegKey HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\QUORIX"
SectionEnd
