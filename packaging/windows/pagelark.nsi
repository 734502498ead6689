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
;
; There is one copy: installing again updates the copy the Uninstall entry
; records, in its folder unless another is chosen, and a copy in another
; folder is removed by its own uninstaller first. The folders an install
; made above its own (/D=C:\Apps\Pagelark makes C:\Apps) are recorded in
; the entry (MadeFolder, the topmost) and go with it when they are empty.

Unicode true
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pagelark"

Name "Pagelark ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Pagelark"
; The earlier copy's folder, when there is one.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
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

; Removes FOLDER's parents, the nearest first, up to TOPMOST (a parent of
; FOLDER), each only when it is empty; nothing when TOPMOST is no parent
; of FOLDER. Uses $R8 and $R9.
!macro RemoveMadeParents FOLDER TOPMOST
  StrCpy $R9 ""
  StrCpy $R8 "${FOLDER}"
  ${If} "${TOPMOST}" != ""
    ${Do}
      ${GetParent} $R8 $R8
      ${If} $R8 == "${TOPMOST}"
        StrCpy $R9 "yes"
        ${ExitDo}
      ${EndIf}
    ${LoopUntil} $R8 == ""
  ${EndIf}
  ${If} $R9 == "yes"
    StrCpy $R8 "${FOLDER}"
    ${Do}
      ${GetParent} $R8 $R8
      RMDir $R8
    ${LoopUntil} $R8 == "${TOPMOST}"
  ${EndIf}
!macroend

Function .onInit
  !insertmacro RequireAdministrator
FunctionEnd

Function un.onInit
  !insertmacro RequireAdministrator
FunctionEnd

Var Earlier
Var EarlierMade
Var Made

Section "Pagelark"
  ; A copy in another folder goes first, by its own uninstaller, run in its
  ; folder and waited for (_?=); then what that one cannot remove while it
  ; runs: itself, its folder and the folders its install made.
  ReadRegStr $Earlier HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegStr $EarlierMade HKLM "${UNINSTALL_KEY}" "MadeFolder"
  ${If} $Earlier != ""
  ${AndIf} $Earlier != $INSTDIR
    ${If} ${FileExists} "$Earlier\uninstall.exe"
      DetailPrint "以前のコピーを削除します: $Earlier"
      ExecWait '"$Earlier\uninstall.exe" /S _?=$Earlier'
      Delete "$Earlier\uninstall.exe"
      RMDir "$Earlier"
      !insertmacro RemoveMadeParents $Earlier $EarlierMade
    ${EndIf}
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${EndIf}

  ; The topmost of the folders above $INSTDIR that are not there yet.
  StrCpy $Made ""
  StrCpy $0 $INSTDIR
  ${Do}
    ${GetParent} $0 $0
    ${If} $0 == ""
    ${OrIf} ${FileExists} "$0\*.*"
      ${ExitDo}
    ${EndIf}
    StrCpy $Made $0
  ${Loop}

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
  ; An update in place keeps what the first install made.
  ${If} $Made != ""
    WriteRegStr HKLM "${UNINSTALL_KEY}" "MadeFolder" $Made
  ${EndIf}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "MadeFolder"
  Delete "$SMPROGRAMS\Pagelark.lnk"
  Delete "$INSTDIR\pagelark.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: what someone else put there stays. So do the folders
  ; above it that the install made, while anything is in them.
  RMDir "$INSTDIR"
  !insertmacro RemoveMadeParents $INSTDIR $0
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; NSIS runs the uninstaller from a copy of itself in %TEMP%\~nsuN.tmp,
  ; which cannot go while that copy runs: a hidden command removes the
  ; folder once this process has ended (it tries for some 30 seconds).
  ${GetParent} $EXEDIR $1
  ${GetFileName} $EXEDIR $2
  StrCpy $2 $2 4
  ${If} $1 == $TEMP
  ${AndIf} $2 == "~nsu"
    SetOutPath $TEMP  ; the command's own folder, which must not be that one
    ExecShell "" "$SYSDIR\cmd.exe" '/d /q /c for /l %i in (1,1,30) do (rd /s /q "$EXEDIR" 2>nul & if exist "$EXEDIR\" (ping -n 2 127.0.0.1 >nul) else (exit))' SW_HIDE
  ${EndIf}
  ; Each user's settings (HKCU\SOFTWARE\Morvantis\Pagelark) stay, as they
  ; do when a program is removed and installed again.
SectionEnd
