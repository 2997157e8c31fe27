#pragma once

#include <QString>

// The file name a save dialog proposes for a name a server sent (Content-Disposition, or the
// last part of the address): the base name only, with no folder part, no leading dots (no
// hidden file, no ".."), no control or invisible formatting characters (which could disguise
// the extension), and short enough for the file system. When nothing is left, FallbackName.
QString SafeDownloadName(const QString &serverName);

inline constexpr const char16_t *FallbackDownloadName = u"下载文件";
