#include "common/WindowsPath.h"

#include <QStringList>

namespace {

// The parts of Rest with "." dropped and ".." taking the part before it
// away; never above the root the caller keeps apart.
QStringList ResolvedParts(const QString& Rest) {
  QStringList parts;
  for (const QString& part : Rest.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
    if (part == QLatin1String(".")) continue;
    if (part == QLatin1String("..")) {
      if (!parts.isEmpty()) parts.removeLast();
      continue;
    }
    parts << part;
  }
  return parts;
}

bool IsDriveLetter(QChar C) {
  return (C >= QLatin1Char('A') && C <= QLatin1Char('Z')) ||
         (C >= QLatin1Char('a') && C <= QLatin1Char('z'));
}

}  // namespace

QString WindowsApiPath(const QString& Path) {
  QString path = Path;
  path.replace(QLatin1Char('/'), QLatin1Char('\\'));
  if (path.startsWith(QLatin1String("\\\\?\\")) || path.startsWith(QLatin1String("\\\\.\\")))
    return path;
  if (path.startsWith(QLatin1String("\\\\"))) {
    // \\server\share\rest: the server and the share are the root.
    QStringList parts = path.mid(2).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (parts.size() < 2) return path;
    const QString root = parts[0] + QLatin1Char('\\') + parts[1];
    const QStringList rest = ResolvedParts(parts.mid(2).join(QLatin1Char('\\')));
    return QStringLiteral("\\\\?\\UNC\\") + root +
           (rest.isEmpty() ? QString() : QLatin1Char('\\') + rest.join(QLatin1Char('\\')));
  }
  if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == QLatin1Char(':') &&
      path[2] == QLatin1Char('\\'))
    return QStringLiteral("\\\\?\\") + path.left(2) + QLatin1Char('\\') +
           ResolvedParts(path.mid(3)).join(QLatin1Char('\\'));
  return path;  // relative, or relative to a drive's current folder ("C:x")
}
