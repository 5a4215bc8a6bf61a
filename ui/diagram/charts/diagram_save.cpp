#include "diagram_save.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <QWidget>

#include <algorithm>

#include "files/save_file.h"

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

}  // namespace

bool SaveWidgetPicture(QWidget* widget, const QString& path, QString* error) {
  const QFileInfo info(path);
  const bool svg = info.suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0;
  // A path that cannot take a file: SaveFile says why, before anything is drawn.
  if (info.isDir() || !info.dir().exists()) return SaveFile(path, QByteArray(), error);
  const QByteArray bytes = svg ? Svg(widget) : Png(widget);
  if (bytes.isEmpty()) {
    if (error) *error = QStringLiteral("изображение не получилось");
    return false;
  }
  return SaveFile(path, bytes, error);
}
