// The device file system: files and folders under device paths ("\My Documents\a.pwi"),
// kept as host files under the device folder's fs/ (see platform/device_paths.h for
// how paths map and why none leaves fs/). Names are case-insensitive like the
// handheld's; a path holds at most 259 units.
//
// Handles of open files and of searches live in the kernel's handle table, so
// CloseHandle closes a file. Sharing follows the platform within a process: a
// file open for reading with FILE_SHARE_READ only cannot be opened for writing
// meanwhile. Between processes the same rules hold as far as host file locks
// can express them (two writers that both share writing still exclude each other).
//
// Example: reading a whole note.
//   HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
//                             FILE_ATTRIBUTE_NORMAL, nullptr);
//   DWORD size = GetFileSize(file, nullptr), read = 0;
//   ReadFile(file, buffer, size, &read, nullptr);
//   CloseHandle(file);
#pragma once

#include "platform/errors.h"
#include "platform/types.h"

// ---- access, sharing, disposition ------------------------------------------
constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;

constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

// ---- attributes -------------------------------------------------------------
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
// Storage cards show as root folders carrying this attribute.
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x00000100;
// A host symbolic link (to a file or folder on the device): the entry is
// reported with its target's other attributes plus this one, so that a walk
// of a folder tree can keep from following links round in circles.
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400;

constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
// A move to before the start of the file.
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;

// Asynchronous I/O is not offered; every call taking one expects null.
struct OVERLAPPED;

// ---- files ------------------------------------------------------------------
// Opens or creates a file. Failures: ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
// ERROR_FILE_EXISTS (CREATE_NEW), ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED
// (a folder, or a path leading out of the device), ERROR_FILENAME_EXCED_RANGE.
// CREATE_ALWAYS and OPEN_ALWAYS on an existing file succeed and set
// ERROR_ALREADY_EXISTS. The attributes and the template are accepted and ignored.
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, SECURITY_ATTRIBUTES* attributes,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
// Reads up to bytesToRead bytes from the current position; at the end of the
// file it succeeds with 0 bytes read.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, DWORD* bytesRead, OVERLAPPED* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, DWORD* bytesWritten, OVERLAPPED* overlapped);
// The low 32 bits of the size (the high ones in *sizeHigh when given);
// INVALID_FILE_SIZE on failure.
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod);
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
BOOL DeleteFileW(LPCWSTR fileName);

// ---- folders and attributes -----------------------------------------------
BOOL CreateDirectoryW(LPCWSTR pathName, SECURITY_ATTRIBUTES* attributes);
BOOL RemoveDirectoryW(LPCWSTR pathName);
DWORD GetFileAttributesW(LPCWSTR fileName);

// ---- enumeration ------------------------------------------------------------
struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwOID;
  WCHAR cFileName[MAX_PATH];
};

// fileName is a folder followed by a name pattern in which "*" stands for any
// run of characters and "?" for one; matching ignores case ("*.*" is "*").
// The folder itself and its parent are never reported. Entries come in name
// order. Nothing found: INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND (or
// ERROR_PATH_NOT_FOUND when the folder does not exist).
HANDLE FindFirstFileW(LPCWSTR fileName, WIN32_FIND_DATAW* findData);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFileW(HANDLE findFile, WIN32_FIND_DATAW* findData);
BOOL FindClose(HANDLE findFile);

// ---- special folders --------------------------------------------------------
constexpr int CSIDL_PROGRAMS = 0x0002;
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_STARTUP = 0x0007;
constexpr int CSIDL_WINDOWS = 0x0024;
constexpr int CSIDL_PROGRAM_FILES = 0x0026;

// Writes the device path of a special folder (at most MAX_PATH units with the
// terminating zero, no trailing backslash) into path: the documents folder
// (CSIDL_PERSONAL) is "\My Documents". With create set a missing folder is
// made. FALSE for a folder this device does not know.
BOOL SHGetSpecialFolderPath(HWND owner, LPWSTR path, int folder, BOOL create);
