; The NSIS installer the engine benchmark compares setup.exe with: it copies
; the payload's folder with CopyFiles and registers itself as setup.exe does
; (an uninstaller and an Uninstall entry). bench.sh builds it per payload:
;   makensis -DSOURCE=<Windows path of the payload> -DOUTFILE=<installer> nsis_copy.nsi
Unicode true
Target amd64-unicode
Name "NrBench NSIS"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\NrBench NSIS\Product"
RequestExecutionLevel admin
SilentInstall silent

!define ENTRY "Software\Microsoft\Windows\CurrentVersion\Uninstall\NrBenchNsis"

Section
  SetOutPath "$INSTDIR"
  ClearErrors
  CopyFiles /SILENT "${SOURCE}\*.*" "$INSTDIR"
  IfErrors 0 copied
    SetErrorLevel 1
    Quit
  copied:
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${ENTRY}" "DisplayName" "NrBench NSIS"
  WriteRegStr HKLM "${ENTRY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${ENTRY}" "InstallLocation" "$INSTDIR"
SectionEnd

Section "Uninstall"
  RMDir /r "$INSTDIR"
  DeleteRegKey HKLM "${ENTRY}"
SectionEnd
