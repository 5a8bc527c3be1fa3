#pragma once

// Processes: started with posix_spawn, waited for through a pidfd, reaped once by whichever handle
// asks first. A command line is split back into arguments by Windows' rules (winport/commandLine.hpp),
// so a child gets what a Windows program would. Handles are kernel objects (winport/handle.hpp).

#include "winport/base.hpp"
#include "winport/commandLine.hpp"
#include "winport/handle.hpp"

using LPDWORD = DWORD*;

#define ERROR_BAD_EXE_FORMAT 193L

#define DETACHED_PROCESS 0x00000008
#define CREATE_NEW_PROCESS_GROUP 0x00000200
#define SYNCHRONIZE 0x00100000
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
#define STILL_ACTIVE 259

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

struct STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    BYTE* lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
using LPSTARTUPINFOW = STARTUPINFOW*;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// The program is the application name or, without one, the first word of the command line. A
// name without a folder is looked for in the running program's folder and then on the PATH; a
// name ending in ".exe" also matches the file without that suffix; "explorer" is the desktop's
// opener, xdg-open, or the program named by the environment variable WINPORT_DESKTOP_OPENER (tests
// put a recording script there). DETACHED_PROCESS gives the child a session of its own with its standard
// streams on /dev/null; CREATE_NEW_PROCESS_GROUP a process group of its own. Without inherited
// handles the child gets only its standard streams. Only the caller's environment is supported.
BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                    LPSECURITY_ATTRIBUTES lpProcessAttributes, LPSECURITY_ATTRIBUTES lpThreadAttributes,
                    BOOL bInheritHandles, DWORD dwCreationFlags, LPVOID lpEnvironment,
                    LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                    LPPROCESS_INFORMATION lpProcessInformation);

// Any process can be waited on; the exit code is known for the processes this one started. A
// child ended by a signal has the exit code 128 plus the signal number, as a shell reports it.
HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);
BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
DWORD GetCurrentProcessId();
