; The Windows installer of Corvane (NSIS 3, 64-bit Unicode), made by scripts/build-windows.sh:
;     makensis -DVERSION=1.9 -DSTAGE=<folder of the portable zip> -DOUTFILE=<setup.exe> installer.nsi
;
; It installs for the current user alone, without administrator rights, into
; %LOCALAPPDATA%\Programs\Corvane (or the folder of an earlier install), adds Start-menu
; shortcuts for the window and for a command prompt with corvane-cli on its path, and registers
; its uninstaller under HKCU's Uninstall key. The user's settings (HKCU\Software\Pellan\Corvane),
; password and plan keys, saved answers and logs are never written by the installer, so an
; install over an older version keeps them; the uninstaller leaves them too unless asked
; (/PURGE on its command line, or "Yes" to its question when it runs with its window).

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "MUI2.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvane"

Name "Corvane ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Corvane"
; An install over an earlier one goes into the same folder.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1033 "ProductName" "Corvane"
VIAddVersionKey /LANG=1033 "CompanyName" "Pellan"
VIAddVersionKey /LANG=1033 "FileDescription" "Corvane ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"

!define MUI_ICON "${STAGE}\corvane.ico"
!define MUI_UNICON "${STAGE}\corvane.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\corvane.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Corvane"
    SetShellVarContext current
    SetOutPath "$INSTDIR"
    File "${STAGE}\corvane.exe"
    File "${STAGE}\corvane-cli.exe"
    File "${STAGE}\corvane-demo-callbook.exe"
    File "${STAGE}\corvane-prompt.cmd"
    File "${STAGE}\corvane.ico"
    File "${STAGE}\README.md"
    SetOutPath "$INSTDIR\demo"
    File /r "${STAGE}\demo\*"
    SetOutPath "$INSTDIR\licenses"
    File /r "${STAGE}\licenses\*"
    SetOutPath "$INSTDIR"

    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateDirectory "$SMPROGRAMS\Corvane"
    CreateShortCut "$SMPROGRAMS\Corvane\Corvane.lnk" "$INSTDIR\corvane.exe" "" \
        "$INSTDIR\corvane.exe" 0
    CreateShortCut "$SMPROGRAMS\Corvane\Corvane command prompt.lnk" "$SYSDIR\cmd.exe" \
        '/k "$INSTDIR\corvane-prompt.cmd"' "$INSTDIR\corvane.ico" 0
    CreateShortCut "$SMPROGRAMS\Corvane\Uninstall Corvane.lnk" "$INSTDIR\uninstall.exe"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Corvane"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Pellan"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\corvane.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Uninstall"
    SetShellVarContext current
    ; What the installer put there, by name: files the user added to the folder stay.
    Delete "$INSTDIR\corvane.exe"
    Delete "$INSTDIR\corvane-cli.exe"
    Delete "$INSTDIR\corvane-demo-callbook.exe"
    Delete "$INSTDIR\corvane-prompt.cmd"
    Delete "$INSTDIR\corvane.ico"
    Delete "$INSTDIR\README.md"
    RMDir /r "$INSTDIR\demo"
    RMDir /r "$INSTDIR\licenses"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Corvane\Corvane.lnk"
    Delete "$SMPROGRAMS\Corvane\Corvane command prompt.lnk"
    Delete "$SMPROGRAMS\Corvane\Uninstall Corvane.lnk"
    RMDir "$SMPROGRAMS\Corvane"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"

    ; The user's own data only when asked.
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/PURGE" $R1
    ${If} ${Errors}
        ${IfNot} ${Silent}
            MessageBox MB_YESNO|MB_DEFBUTTON2 "Also remove your Corvane settings, saved \
callbook answers and password keys? Your logs are not touched." IDYES purge
        ${EndIf}
        Goto done
    ${EndIf}
purge:
    DeleteRegKey HKCU "Software\Pellan\Corvane"
    DeleteRegKey /ifempty HKCU "Software\Pellan"
    RMDir /r "$LOCALAPPDATA\Pellan\Corvane"
    Delete "$LOCALAPPDATA\Pellan\Corvane.key"
    Delete "$LOCALAPPDATA\Pellan\Corvane.plan-key"
    RMDir "$LOCALAPPDATA\Pellan"
done:
SectionEnd
