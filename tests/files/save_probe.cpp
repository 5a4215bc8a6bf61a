// Saves bytes through the windows' file writer, for the file-system faults a
// test process cannot make by itself (tests/files/save_faults_test.sh).
//   files_save_probe PATH BYTES   prints the reason and exits 1 when refused
// The bytes go in 4 KiB writes, as a table streams its rows.

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>

#include "files/save_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: files_save_probe PATH BYTES\n", stderr);
    return 2;
  }
  // A file-size limit (ulimit -f) ends a write with EFBIG, not the process.
  std::signal(SIGXFSZ, SIG_IGN);
  const long long size = std::stoll(argv[2]);
  const QByteArray chunk(4096, 'x');
  QString why;
  const bool saved = SaveFile(
      QString::fromLocal8Bit(argv[1]),
      [size, &chunk](QIODevice& device) {
        for (long long done = 0; done < size;) {
          const qint64 part = std::min<long long>(chunk.size(), size - done);
          if (device.write(chunk.constData(), part) != part) return false;
          done += part;
        }
        return true;
      },
      &why);
  if (!saved) {
    std::printf("%s\n", why.toStdString().c_str());
    return 1;
  }
  return 0;
}
