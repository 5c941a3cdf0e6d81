; The Windows installer, vel-setup.exe, made by scripts/build-windows with
; NSIS:
;   makensis -DVERSION=1.0.0 -DPUBLISHER="..." -DSOURCE=folder -DICON=vel.ico
;            -DOUTFILE=vel-setup.exe vel.nsi
; SOURCE holds the installed tree: vel.exe, README.txt, LICENSE.txt and the
; pictures and sounds under data\vel\. With them there rather than beside
; the program, the game knows it is installed and keeps its saves in the
; player's own folder (%APPDATA%\vel), which the uninstaller leaves alone.
;
; For the current user (no administrator needed, the default) or for all
; users; /CurrentUser or /AllUsers choose on the command line, /S installs
; without a question.

; A 64-bit installer for the 64-bit game: it needs no 32-bit layer (which a
; 64-bit Wine prefix lacks), and its registry view is the game's.
Target amd64-unicode
SetCompressor /SOLID lzma
; The installed files carry the time of installing, not of the build.
SetDateSave off

!macro NEED NAME
  !ifndef ${NAME}
    !error "${NAME} must be defined (makensis -D${NAME}=...)"
  !endif
!macroend
!insertmacro NEED VERSION
!insertmacro NEED PUBLISHER
!insertmacro NEED SOURCE
!insertmacro NEED ICON
!insertmacro NEED OUTFILE

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vel"

Name "Vel"
OutFile "${OUTFILE}"
BrandingText "Vel ${VERSION}"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_INSTALLMODE_INSTDIR "Vel"
!define MULTIUSER_USE_PROGRAMFILES64
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Vel"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "Vel ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "This will install Vel ${VERSION}, a small underwater arcade game, on your computer.$\r$\n$\r$\nYour highscores are kept in your own folder (%APPDATA%\vel) and stay there when the game is uninstalled."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${SOURCE}\LICENSE.txt"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\vel.exe"
!define MUI_FINISHPAGE_RUN_NOTCHECKED
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Vel"
  SetOutPath "$INSTDIR"
  File "${SOURCE}\vel.exe"
  File "${SOURCE}\README.txt"
  File "${SOURCE}\LICENSE.txt"
  SetOutPath "$INSTDIR\data\vel"
  File /r "${SOURCE}\data\vel\*.*"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\Vel.lnk" "$INSTDIR\vel.exe" "" "$INSTDIR\vel.exe" 0
  CreateShortcut "$SMPROGRAMS\Vel (without sound).lnk" "$INSTDIR\vel.exe" "--no-sound" \
    "$INSTDIR\vel.exe" 0

  ; SHCTX is HKLM for all users and HKCU for the current user alone.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Vel"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vel.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" \
    '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" \
    '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; Only what the installer put there goes; the saves and settings in
; %APPDATA%\vel are the player's and stay.
Section "Uninstall"
  Delete "$SMPROGRAMS\Vel.lnk"
  Delete "$SMPROGRAMS\Vel (without sound).lnk"
  Delete "$INSTDIR\vel.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  RMDir /r "$INSTDIR\data\vel"
  RMDir "$INSTDIR\data"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
