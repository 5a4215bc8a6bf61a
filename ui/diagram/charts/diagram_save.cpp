#include "diagram_save.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QWidget>

#include <algorithm>

namespace {

// The picture is made in memory and written in one go: QSvgGenerator and
// QImageWriter take a short write (a disk filling up) for a whole one, and the
// file would be committed cut short.
QByteArray Png(QWidget* widget) {
  const qreal ratio = std::max<qreal>(2.0, widget->devicePixelRatioF());
  QImage image((QSizeF(widget->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(widget->palette().color(QPalette::Window));
  {
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    widget->render(&painter);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return {};
  return bytes;
}

QByteArray Svg(QWidget* widget) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setSize(widget->size());
  generator.setViewBox(QRect(QPoint(0, 0), widget->size()));
  generator.setResolution(widget->logicalDpiX());
  generator.setTitle(widget->accessibleName());
  generator.setDescription(widget->accessibleDescription());
  QPainter painter;
  if (!painter.begin(&generator)) return {};
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  widget->render(&painter);
  if (!painter.end()) return {};
  return bytes;
}

// Writes until all is written or the device refuses: after a short write the
// next one fails and leaves the system's reason in the device's error.
bool WriteAll(QSaveFile* file, const QByteArray& bytes) {
  qint64 done = 0;
  while (done < bytes.size()) {
    const qint64 written = file->write(bytes.constData() + done, bytes.size() - done);
    if (written <= 0) return false;
    done += written;
  }
  return true;
}

}  // namespace

bool SaveWidgetPicture(QWidget* widget, const QString& path, QString* error) {
  QString reason;
  const QFileInfo info(path);
  if (info.isDir()) {
    reason = QStringLiteral("это папка, а не файл");
  } else if (!info.dir().exists()) {
    reason = QStringLiteral("нет папки %1").arg(QDir::toNativeSeparators(info.absolutePath()));
  } else {
    const bool svg = info.suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0;
    const QByteArray bytes = svg ? Svg(widget) : Png(widget);
    QSaveFile file(path);
    if (bytes.isEmpty()) {
      reason = QStringLiteral("изображение не получилось");
    } else {
      // The last bytes reach the disk only when flushed, and commit() (Qt 6.4)
      // puts the file in place even when that flush fails for a full disk:
      // flush first. A file not committed is removed with its QSaveFile; the
      // old one stays.
      if (file.open(QIODevice::WriteOnly) && WriteAll(&file, bytes) && file.flush() && file.commit()) return true;
      reason = file.errorString();
    }
  }
  if (error) *error = reason;
  return false;
}
