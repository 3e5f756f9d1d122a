// The form of a path for the program's own calls of the Windows file API
// (CreateFileW, MoveFileExW, DeleteFileW, GetFileAttributesW). Those calls
// refuse a path of more than 260 characters unless it carries the "\\?\"
// prefix: the manifest's long-path setting takes effect only where an
// administrator has allowed long paths, and Qt's own file calls add the
// prefix themselves. Built as plain text, so both systems can test it.
#pragma once
#include <QString>

// Path in the form the Windows API takes at any length: an absolute path
// ("C:/a/b", "C:\a\b") as "\\?\C:\a\b", a network path ("//server/share/x")
// as "\\?\UNC\server\share\x", with "." and ".." resolved and backslashes
// throughout, since the system takes a prefixed path as it is. A path that
// already has a prefix ("\\?\", "\\.\") and a relative one keep their form,
// with backslashes.
QString WindowsApiPath(const QString& Path);

// The same, as the wide-character string the API's W calls take; valid
// while Path (the result of WindowsApiPath) lives.
inline const wchar_t* WideChars(const QString& Path) {
  return reinterpret_cast<const wchar_t*>(Path.utf16());
}
