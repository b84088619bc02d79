; SPDX-License-Identifier: MIT
; Velmo's installer for Windows: a per-user installation (no administrator rights asked) under
; %LOCALAPPDATA%\Programs\Velmo, a Start menu entry, an entry in the installed apps with its own
; uninstaller. Neither touches the settings folder %LOCALAPPDATA%\Velmo.
;
;   makensis -DVERSION=0.1.0 -DPROGRAM=<program folder> -DICON=<velmo.ico> -DOUTFILE=<setup.exe> velmo.nsi
;
; Installs silently with /S, into another folder with /D=<folder> (last on the command line).

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmo"

Name "Velmo"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Velmo"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Velmo ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Velmo"
VIAddVersionKey "FileDescription" "Velmo ${VERSION} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "Velmo developers"
VIAddVersionKey "LegalCopyright" "MIT licence"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\velmo.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Velmo"
    SetShellVarContext current
    SetOutPath "$INSTDIR"
    File /r "${PROGRAM}\*"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Velmo.lnk" "$INSTDIR\velmo.exe"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Velmo"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Velmo developers"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\velmo.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put down: a folder the user chose may hold other files.
Section "Uninstall"
    SetShellVarContext current
    Delete "$SMPROGRAMS\Velmo.lnk"
    RMDir /r "$INSTDIR\plugins"
    RMDir /r "$INSTDIR\qml"
    Delete "$INSTDIR\*.dll"
    Delete "$INSTDIR\velmo.exe"
    Delete "$INSTDIR\qt.conf"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
