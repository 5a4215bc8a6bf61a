#include "export/table_export.h"

#include <QMimeData>

#include "engine/state.h"

namespace {

bool IsNumber(const QString& cell) { return ParseNumber(cell.toStdString()).has_value(); }

}  // namespace

QString TableText(const ExportTable& table) {
  QString text = table.headers.join(QLatin1Char('\t'));
  text += QLatin1Char('\n');
  for (const QStringList& row : table.rows) {
    text += row.join(QLatin1Char('\t'));
    text += QLatin1Char('\n');
  }
  return text;
}

// LibreOffice reads a cell's number from sdval (locale-free, "." as the point)
// and ignores the text, which is what a word processor shows; sdnum's 1033
// names the language the value is written in.
QString TableHtml(const ExportTable& table) {
  QString html =
      QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>\n<table border=\"1\">\n<tr>");
  for (const QString& header : table.headers) html += QStringLiteral("<th>%1</th>").arg(header.toHtmlEscaped());
  html += QStringLiteral("</tr>\n");
  for (const QStringList& row : table.rows) {
    html += QStringLiteral("<tr>");
    for (const QString& cell : row) {
      const QString escaped = cell.toHtmlEscaped();
      if (IsNumber(cell))
        html += QStringLiteral("<td sdval=\"%1\" sdnum=\"1033;0;General\" x:num=\"%1\">%1</td>").arg(escaped);
      else
        html += QStringLiteral("<td>%1</td>").arg(escaped);
    }
    html += QStringLiteral("</tr>\n");
  }
  html += QStringLiteral("</table>\n</body></html>\n");
  return html;
}

QMimeData* TableMimeData(const ExportTable& table) {
  auto* data = new QMimeData;
  data->setText(TableText(table));
  data->setHtml(TableHtml(table));
  return data;
}
