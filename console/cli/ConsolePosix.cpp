/*
 * The POSIX side of the console: arguments are decoded from the locale's bytes, the streams need
 * no preparation, and each write goes out as UTF-8 and is flushed at once.
 */
#include <unistd.h>

#include <cerrno>

#include "cli/Console.h"
#include "common/DurableFile.h"

const char kUserDataFolderHelp[] = "$XDG_DATA_HOME/meridox (~/.local/share/meridox)";

QStringList ProgramArguments(int argc, char* argv[]) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

void PrepareConsole() {}

QString WriteStream(std::FILE* Stream, const QString& Text) {
  const QByteArray bytes = Text.toUtf8();
  // Cleared first, so a failed write or flush that sets no errno is reported as EIO rather than an
  // earlier error.
  errno = 0;
  const bool written =
      std::fwrite(bytes.constData(), 1, size_t(bytes.size()), Stream) == size_t(bytes.size()) &&
      std::fflush(Stream) == 0;
  if (written) return {};
  const int error = errno;
  // What could not be written is dropped: the next write starts afresh.
  std::clearerr(Stream);
  return ErrnoText(error != 0 ? error : EIO);
}

bool IsConsole(std::FILE* Stream) {
  return isatty(fileno(Stream)) != 0;
}
