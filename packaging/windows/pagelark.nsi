; The Windows installer of pagelark.exe, made by scripts/package-windows.sh:
;   makensis -DVERSION=1.0.0 -DSTAGE=folder -DICON=pagelark.ico
;            -DWEB_PAGE=url -DOUTFILE=setup.exe pagelark.nsi
; STAGE holds pagelark.exe, README.txt and LICENSE.txt.
;
; Per machine, into Program Files: the Ghostscript the program runs is
; registered per machine too, and the program writes nothing beside itself
; (its settings are each user's, in HKCU), so one copy that users cannot
; change serves them all. Silent: setup.exe /S (and /D=folder, last);
; uninstall.exe /S. It neither bundles nor registers a Ghostscript.

Unicode true
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pagelark"

Name "Pagelark ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Pagelark"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The program's texts are Japanese, and so are its installer's.
!insertmacro MUI_LANGUAGE "Japanese"

; The installer's own version block, the same version as pagelark.exe's.
VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductName" "Pagelark"
VIAddVersionKey /LANG=${LANG_JAPANESE} "CompanyName" "Morvantis"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileDescription" "Pagelark のセットアップ"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "LegalCopyright" "Copyright (c) 2026 Morvantis"

!macro RequireAdministrator
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "admin"
    MessageBox MB_ICONSTOP "Pagelark のインストールとアンインストールには管理者の権限が必要です。" /SD IDOK
    SetErrorLevel 740  ; ERROR_ELEVATION_REQUIRED
    Quit
  ${EndIf}
  SetShellVarContext all
!macroend

Function .onInit
  !insertmacro RequireAdministrator
FunctionEnd

Function un.onInit
  !insertmacro RequireAdministrator
FunctionEnd

Section "Pagelark"
  SetOutPath "$INSTDIR"
  File "${STAGE}\pagelark.exe"
  File "${STAGE}\README.txt"
  File "${STAGE}\LICENSE.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Pagelark.lnk" "$INSTDIR\pagelark.exe" "" "$INSTDIR\pagelark.exe" 0

  ; The entry in "Programs and Features".
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Pagelark"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Morvantis"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\pagelark.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${WEB_PAGE}"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\Pagelark.lnk"
  Delete "$INSTDIR\pagelark.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: what someone else put there stays.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; Each user's settings (HKCU\SOFTWARE\Morvantis\Pagelark) stay, as they
  ; do when a program is removed and installed again.
SectionEnd
