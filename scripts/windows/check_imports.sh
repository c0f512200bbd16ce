#!/usr/bin/env bash
# Checks that the Windows programs, and the ffmpeg and ffprobe they carry,
# load on Windows 7 SP1: every library they import ships with it, and no
# function they import came with a later Windows (such a function must be
# looked up at run time, with a fallback). The later functions are the
# ones a mingw-w64 build, libcurl, libxml2 or ffmpeg may reach for.
#
#   scripts/windows/check_imports.sh PROGRAM.exe...
set -euo pipefail
objdump="$(command -v i686-w64-mingw32-objdump || command -v objdump)"

# The system libraries of Windows 7 SP1 that a program of ours may import.
windows7_libraries=" advapi32.dll bcrypt.dll comctl32.dll comdlg32.dll crypt32.dll gdi32.dll
  imm32.dll iphlpapi.dll kernel32.dll msimg32.dll msvcrt.dll normaliz.dll ole32.dll oleacc.dll
  oleaut32.dll psapi.dll rpcrt4.dll secur32.dll setupapi.dll shell32.dll shlwapi.dll
  user32.dll userenv.dll uxtheme.dll version.dll winmm.dll ws2_32.dll wldap32.dll dwmapi.dll "

# Functions of those libraries that Windows 7 SP1 does not have.
later_functions=" GetSystemTimePreciseAsFileTime CreateFile2 GetOverlappedResultEx
  WaitOnAddress WakeByAddressSingle WakeByAddressAll InitializeSynchronizationBarrier
  EnterSynchronizationBarrier DeleteSynchronizationBarrier SetThreadDescription
  GetThreadDescription PrefetchVirtualMemory DiscardVirtualMemory OfferVirtualMemory
  ReclaimVirtualMemory SetProcessMitigationPolicy GetProcessMitigationPolicy
  GetCurrentPackageFullName GetCurrentPackageId GetPackageFamilyName CreateProcessAsUserW2
  SetDefaultDllDirectories AddDllDirectory RemoveDllDirectory GetSystemFirmwareTable2
  CopyFile2 GetFileInformationByName SetFileInformationByHandleEx QueryUnbiasedInterruptTimePrecise
  GetDpiForWindow GetDpiForSystem GetSystemMetricsForDpi SystemParametersInfoForDpi
  AdjustWindowRectExForDpi SetProcessDpiAwarenessContext SetThreadDpiAwarenessContext
  GetThreadDpiAwarenessContext EnableNonClientDpiScaling GetDpiForMonitor SetProcessDpiAwareness
  GetAwarenessFromDpiAwarenessContext AreDpiAwarenessContextsEqual LogicalToPhysicalPointForPerMonitorDPI
  PhysicalToLogicalPointForPerMonitorDPI GetWindowDpiAwarenessContext
  BCryptHash BCryptKeyDerivation GetHostNameW GetAddrInfoExW GetAddrInfoExCancel
  CreateDXGIFactory2 MFCreateDXGIDeviceManager RoInitialize WindowsCreateString
  PathCchCombine PathCchAppend PathCchCanonicalize PathAllocCombine
  GetAppContainerNamedObjectPath CreatePseudoConsole ClosePseudoConsole ResizePseudoConsole "

# One blank around every name, none other.
windows7_libraries=" $(echo $windows7_libraries) "
later_functions=" $(echo $later_functions) "

findings=0
for program in "$@"; do
  name=$(basename "$program")
  library=""
  while read -r line; do
    case "$line" in
    "DLL Name: "*)
      library=$(echo "${line#DLL Name: }" | tr 'A-Z' 'a-z')
      if [[ "$library" == api-ms-win-* || "$library" == ext-ms-* ]]; then
        echo "$name: imports $library, an API set of a later Windows"
        findings=$((findings + 1))
      elif [[ "$windows7_libraries" != *" $library "* ]]; then
        echo "$name: imports $library, which is not a library of Windows 7 SP1 it may count on"
        findings=$((findings + 1))
      fi
      ;;
    *)
      # "vma  hint  Name" rows of the current library.
      if [ -n "$library" ] && [[ "$line" =~ ^[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+([A-Za-z_][A-Za-z0-9_@]*)$ ]]; then
        function="${BASH_REMATCH[1]}"
        if [[ "$later_functions" == *" $function "* ]]; then
          echo "$name: imports $function from $library, which Windows 7 SP1 does not have"
          findings=$((findings + 1))
        fi
      fi
      ;;
    esac
  done < <("$objdump" -p "$program" | sed -n '/The Import Tables/,/^The .* Table\|^PE File Base Relocations\|^Export/p')
done
[ "$findings" -eq 0 ] || { echo "$findings imports Windows 7 SP1 cannot satisfy" >&2; exit 1; }
echo "Every import is there on Windows 7 SP1."
