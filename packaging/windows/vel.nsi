; The Windows installer, vel-setup.exe, made by scripts/build-windows with
; NSIS:
;   makensis -DVERSION=1.0.0 -DPUBLISHER="..." -DSOURCE=folder -DICON=vel.ico
;            -DART=folder -DOUTFILE=vel-setup.exe vel.nsi
; SOURCE holds the installed tree: vel.exe, README.txt, LICENSE.txt and the
; pictures and sounds under data\vel\. With them there rather than beside
; the program, the game knows it is installed and keeps its saves in the
; player's own folder (%APPDATA%\vel), which the uninstaller leaves alone.
; ART holds the installer's own pictures at each screen scale:
; sidebar-PERCENT.bmp (welcome and finish pages) and header-PERCENT.bmp.
;
; For the current user (no administrator needed, the default) or for all
; users; /CurrentUser or /AllUsers choose on the command line, /S installs
; without a question. It speaks German on a German Windows and English on
; any other.
;
; The uninstaller does what the installation did, whichever way it is
; started: the mode, the language of the links and the demo files' link
; are written at install time into uninstall.ini beside it.

; A 64-bit installer for the 64-bit game: it needs no 32-bit layer (which a
; 64-bit Wine prefix lacks), and its registry view is the game's.
Target amd64-unicode
SetCompressor /SOLID lzma
; The installed files carry the time of installing, not of the build.
SetDateSave off
; Drawn at the screen's own scale, not blown up by Windows afterwards.
ManifestDPIAware true

!macro NEED NAME
  !ifndef ${NAME}
    !error "${NAME} must be defined (makensis -D${NAME}=...)"
  !endif
!macroend
!insertmacro NEED VERSION
!insertmacro NEED PUBLISHER
!insertmacro NEED SOURCE
!insertmacro NEED ICON
!insertmacro NEED ART
!insertmacro NEED OUTFILE

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vel"
; The demo files' type, under Software\Classes of the mode's hive.
!define DEMO_CLASS "Vel.Demo"
!define UNINSTALL_INI "uninstall.ini"

Name "Vel"
OutFile "${OUTFILE}"
BrandingText "Vel ${VERSION}"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_INSTALLMODE_INSTDIR "Vel"
!define MULTIUSER_USE_PROGRAMFILES64
; The uninstaller takes its mode from uninstall.ini, not from its command
; line or from the rights it happens to run with.
!define MULTIUSER_NOUNINSTALL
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
!define MUI_UNABORTWARNING
; The pictures at 100 %; a larger scale swaps in its own (see scaledArt).
!define MUI_HEADERIMAGE
!define MUI_HEADERIMAGE_RIGHT
!define MUI_HEADERIMAGE_BITMAP "${ART}\header-100.bmp"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${ART}\sidebar-100.bmp"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${ART}\sidebar-100.bmp"
!define MUI_CUSTOMFUNCTION_GUIINIT scaledArt
!define MUI_CUSTOMFUNCTION_UNGUIINIT un.scaledArt

!define MUI_WELCOMEPAGE_TEXT "$(VelWelcome)"
!insertmacro MUI_PAGE_WELCOME
; The licences give rights and ask for no agreement: the page informs, and
; Next goes on.
!define MUI_PAGE_HEADER_TEXT "$(VelLicenceTitle)"
!define MUI_PAGE_HEADER_SUBTEXT "$(VelLicenceSubtitle)"
!define MUI_LICENSEPAGE_TEXT_TOP "$(VelLicenceTop)"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "$(VelLicenceBottom)"
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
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

; The first is the one for every system whose language is not listed.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

LangString VelWelcome ${LANG_ENGLISH} "This will install Vel ${VERSION}, a small underwater arcade game, on your computer. The game itself speaks German.$\r$\n$\r$\nYour highscores are kept in your own folder (%APPDATA%\vel) and stay there when the game is uninstalled."
LangString VelWelcome ${LANG_GERMAN} "Hiermit wird Vel ${VERSION}, ein kleines Unterwasser-Arcadespiel, auf Ihrem Computer installiert.$\r$\n$\r$\nIhre Highscores werden in Ihrem eigenen Ordner (%APPDATA%\vel) aufbewahrt und bleiben dort, wenn das Spiel deinstalliert wird."
LangString VelLicenceTitle ${LANG_ENGLISH} "Licence"
LangString VelLicenceTitle ${LANG_GERMAN} "Lizenz"
LangString VelLicenceSubtitle ${LANG_ENGLISH} "What you may do with Vel."
LangString VelLicenceSubtitle ${LANG_GERMAN} "Was Sie mit Vel tun dürfen."
LangString VelLicenceTop ${LANG_ENGLISH} "Vel is free software with free drawings and sounds."
LangString VelLicenceTop ${LANG_GERMAN} "Vel ist freie Software mit freien Bildern und Klängen (Lizenztext auf Englisch)."
LangString VelLicenceBottom ${LANG_ENGLISH} "These licences give you rights and ask for no agreement: you may play, copy and pass on Vel. Click Next to continue."
LangString VelLicenceBottom ${LANG_GERMAN} "Diese Lizenzen geben Ihnen Rechte und verlangen keine Zustimmung: Sie dürfen Vel spielen, kopieren und weitergeben. Klicken Sie auf Weiter, um fortzufahren."
LangString VelSilentLink ${LANG_ENGLISH} "Vel (without sound)"
LangString VelSilentLink ${LANG_GERMAN} "Vel (ohne Ton)"
LangString VelDemoType ${LANG_ENGLISH} "Vel demo"
LangString VelDemoType ${LANG_GERMAN} "Vel-Aufzeichnung"
LangString VelNotAllUsers ${LANG_ENGLISH} "Vel was installed for all users of this computer. Uninstalling it needs an administrator's permission."
LangString VelNotAllUsers ${LANG_GERMAN} "Vel wurde für alle Benutzer dieses Computers installiert. Zum Deinstallieren ist die Erlaubnis eines Administrators nötig."
LangString VelNotRemoved ${LANG_ENGLISH} "Vel could not be removed completely. Left behind:"
LangString VelNotRemoved ${LANG_GERMAN} "Vel konnte nicht vollständig entfernt werden. Übrig geblieben:"

; The pictures drawn for the screen's scale nearest above it (96 dots per
; inch is 100 %), so that they are shrunk a little at most, never blown up.
!macro SCALED_ART UN
  Function ${UN}scaledArt
    System::Call 'user32::GetDC(p 0) p .r1'
    System::Call 'gdi32::GetDeviceCaps(p r1, i 88) i .r0'
    System::Call 'user32::ReleaseDC(p 0, p r1)'
    ${If} $0 <= 96
      Return
    ${ElseIf} $0 <= 120
      StrCpy $0 125
    ${ElseIf} $0 <= 144
      StrCpy $0 150
    ${Else}
      StrCpy $0 200
    ${EndIf}
    InitPluginsDir
    ; The welcome and finish pages load theirs as they show.
    !if "${UN}" == ""
      ${Switch} $0
        ${Case} 125
          File "/oname=$PLUGINSDIR\modern-wizard.bmp" "${ART}\sidebar-125.bmp"
          File "/oname=$PLUGINSDIR\modern-header.bmp" "${ART}\header-125.bmp"
          ${Break}
        ${Case} 150
          File "/oname=$PLUGINSDIR\modern-wizard.bmp" "${ART}\sidebar-150.bmp"
          File "/oname=$PLUGINSDIR\modern-header.bmp" "${ART}\header-150.bmp"
          ${Break}
        ${Default}
          File "/oname=$PLUGINSDIR\modern-wizard.bmp" "${ART}\sidebar-200.bmp"
          File "/oname=$PLUGINSDIR\modern-header.bmp" "${ART}\header-200.bmp"
          ${Break}
      ${EndSwitch}
    !else
      ${Switch} $0
        ${Case} 125
          File "/oname=$PLUGINSDIR\modern-header.bmp" "${ART}\header-125.bmp"
          ${Break}
        ${Case} 150
          File "/oname=$PLUGINSDIR\modern-header.bmp" "${ART}\header-150.bmp"
          ${Break}
        ${Default}
          File "/oname=$PLUGINSDIR\modern-header.bmp" "${ART}\header-200.bmp"
          ${Break}
      ${EndSwitch}
    !endif
    ; The header's picture is already up: load it again.
    SetBrandingImage /IMGID=1046 /RESIZETOFIT "$PLUGINSDIR\modern-header.bmp"
  FunctionEnd
!macroend
!insertmacro SCALED_ART ""
!insertmacro SCALED_ART "un."

Function .onInit
  !insertmacro MULTIUSER_INIT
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

  ; What the uninstaller must undo, in the words of this installation.
  WriteINIStr "$INSTDIR\${UNINSTALL_INI}" "Installed" "Mode" "$MultiUser.InstallMode"
  WriteINIStr "$INSTDIR\${UNINSTALL_INI}" "Installed" "SilentLink" "$(VelSilentLink).lnk"

  ; $SMPROGRAMS and SHCTX follow the mode (MultiUser set the context).
  CreateShortcut "$SMPROGRAMS\Vel.lnk" "$INSTDIR\vel.exe" "" "$INSTDIR\vel.exe" 0
  CreateShortcut "$SMPROGRAMS\$(VelSilentLink).lnk" "$INSTDIR\vel.exe" "--no-sound" \
    "$INSTDIR\vel.exe" 0

  ; Demo files open with the game. Another program's claim on .demo stays
  ; its default; the game is then offered in "Open with".
  WriteRegStr SHCTX "Software\Classes\${DEMO_CLASS}" "" "$(VelDemoType)"
  WriteRegStr SHCTX "Software\Classes\${DEMO_CLASS}\DefaultIcon" "" "$INSTDIR\vel.exe,0"
  WriteRegStr SHCTX "Software\Classes\${DEMO_CLASS}\shell\open\command" "" \
    '"$INSTDIR\vel.exe" --demo "%1"'
  WriteRegStr SHCTX "Software\Classes\.demo\OpenWithProgids" "${DEMO_CLASS}" ""
  ReadRegStr $0 SHCTX "Software\Classes\.demo" ""
  ${If} $0 == ""
  ${OrIf} $0 == "${DEMO_CLASS}"
    WriteRegStr SHCTX "Software\Classes\.demo" "" "${DEMO_CLASS}"
    WriteINIStr "$INSTDIR\${UNINSTALL_INI}" "Installed" "DemoDefault" "yes"
  ${EndIf}
  ; SHCNE_ASSOCCHANGED: Explorer shows the new type at once.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Vel"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vel.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; --- The uninstaller ---

Var Mode

; An administrator's own uninstaller, started afresh with the rights an
; all-users installation needs (Windows asks for them), and waited for.
Function un.elevated
  ; The copy of the uninstaller that runs now lies outside $INSTDIR; run in
  ; place (_?=) it can remove all of $INSTDIR, itself included.
  ClearErrors
  ${If} ${Silent}
    ExecShellWait "runas" "$EXEPATH" '/S _?=$INSTDIR'
  ${Else}
    ExecShellWait "runas" "$EXEPATH" '_?=$INSTDIR'
  ${EndIf}
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "$(VelNotAllUsers)" /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  ; That one said what happened; whether it finished is for the registry to
  ; tell, as ExecShellWait gives no exit code.
  SetShellVarContext all
  ClearErrors
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${IfNot} ${Errors}
  ${AndIf} $0 == $INSTDIR
    SetErrorLevel 2
  ${Else}
    SetErrorLevel 0
  ${EndIf}
  Quit
FunctionEnd

Function un.onInit
  ReadINIStr $Mode "$INSTDIR\${UNINSTALL_INI}" "Installed" "Mode"
  ${If} $Mode == ""
    ; Installed before the mode was written down: the machine's entry names
    ; this folder when it was for all users.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == $INSTDIR
      StrCpy $Mode "AllUsers"
    ${Else}
      StrCpy $Mode "CurrentUser"
    ${EndIf}
  ${EndIf}
  ${If} $Mode == "AllUsers"
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "Admin"
      Call un.elevated
    ${EndIf}
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
FunctionEnd

; Only what the installer put there goes; the saves and settings in
; %APPDATA%\vel are the player's and stay. Whatever could not be removed is
; named, and the uninstaller ends with status 2 rather than report success.
Section "Uninstall"
  ReadINIStr $1 "$INSTDIR\${UNINSTALL_INI}" "Installed" "SilentLink"
  ReadINIStr $2 "$INSTDIR\${UNINSTALL_INI}" "Installed" "DemoDefault"

  Delete "$SMPROGRAMS\Vel.lnk"
  ${If} $1 != ""
    Delete "$SMPROGRAMS\$1"
  ${EndIf}
  ; Both names, for an installation that did not write down its own.
  Delete "$SMPROGRAMS\Vel (without sound).lnk"
  Delete "$SMPROGRAMS\Vel (ohne Ton).lnk"

  DeleteRegKey SHCTX "Software\Classes\${DEMO_CLASS}"
  DeleteRegValue SHCTX "Software\Classes\.demo\OpenWithProgids" "${DEMO_CLASS}"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.demo\OpenWithProgids"
  ReadRegStr $0 SHCTX "Software\Classes\.demo" ""
  ${If} $0 == "${DEMO_CLASS}"
    DeleteRegValue SHCTX "Software\Classes\.demo" ""
  ${EndIf}
  DeleteRegKey /ifempty SHCTX "Software\Classes\.demo"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  Delete "$INSTDIR\vel.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  RMDir /r "$INSTDIR\data\vel"
  RMDir "$INSTDIR\data"
  Delete "$INSTDIR\${UNINSTALL_INI}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"

  ; What is still there, told rather than reported as done.
  StrCpy $3 ""
  ${If} ${FileExists} "$INSTDIR\vel.exe"
  ${OrIf} ${FileExists} "$INSTDIR\data\vel\*.*"
    StrCpy $3 "$3$\r$\n$INSTDIR"
  ${EndIf}
  ${If} ${FileExists} "$SMPROGRAMS\Vel.lnk"
    StrCpy $3 "$3$\r$\n$SMPROGRAMS\Vel.lnk"
  ${EndIf}
  ${If} $1 != ""
  ${AndIf} ${FileExists} "$SMPROGRAMS\$1"
    StrCpy $3 "$3$\r$\n$SMPROGRAMS\$1"
  ${EndIf}
  ClearErrors
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "DisplayName"
  ${IfNot} ${Errors}
    StrCpy $3 "$3$\r$\n${UNINSTALL_KEY}"
  ${EndIf}
  ${If} $3 != ""
    SetErrorLevel 2
    MessageBox MB_OK|MB_ICONSTOP "$(VelNotRemoved)$3" /SD IDOK
    Abort "$(VelNotRemoved)$3"
  ${EndIf}
SectionEnd
