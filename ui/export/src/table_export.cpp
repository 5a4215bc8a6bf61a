#include "export/table_export.h"

#include <QMimeData>

#include <array>
#include <string_view>

#include "engine/state.h"

namespace {

// A cell is a number when the engine reads it as one; numbers are short and
// ASCII, so anything else is text without asking.
bool IsNumber(QStringView cell) {
  std::array<char, 32> ascii{};
  if (cell.isEmpty() || cell.size() > static_cast<qsizetype>(ascii.size())) return false;
  for (qsizetype i = 0; i < cell.size(); ++i) {
    const char16_t c = cell[i].unicode();
    if (c > 0x7F) return false;
    ascii[static_cast<std::size_t>(i)] = static_cast<char>(c);
  }
  return ParseNumber(std::string_view(ascii.data(), static_cast<std::size_t>(cell.size()))).has_value();
}

void AppendEscaped(QByteArray& html, const QString& text) { html += text.toHtmlEscaped().toUtf8(); }

}  // namespace

QString TableText(const ExportTable& table) {
  qsizetype size = 0;
  for (const QString& header : table.headers) size += header.size() + 1;
  for (const QStringList& row : table.rows)
    for (const QString& cell : row) size += cell.size() + 1;
  QString text;
  text.reserve(size);
  const auto appendLine = [&text](const QStringList& cells) {
    for (qsizetype i = 0; i < cells.size(); ++i) {
      if (i > 0) text += QLatin1Char('\t');
      text += cells[i];
    }
    text += QLatin1Char('\n');
  };
  appendLine(table.headers);
  for (const QStringList& row : table.rows) appendLine(row);
  return text;
}

// LibreOffice reads a cell's number from sdval ("." as the point) in the
// language sdnum names (1033, US English) and ignores the text, which is what
// a word processor shows; without sdnum it reads the value in its own locale,
// where "908.6" is no number in Russian.
QByteArray TableHtml(const ExportTable& table) {
  QByteArray html;
  html.reserve(static_cast<qsizetype>(table.rows.size()) * 6 * 64 + 256);
  html += "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>\n<table border=\"1\">\n<tr>";
  for (const QString& header : table.headers) {
    html += "<th>";
    AppendEscaped(html, header);
    html += "</th>";
  }
  html += "</tr>\n";
  for (const QStringList& row : table.rows) {
    html += "<tr>";
    for (const QString& cell : row) {
      if (IsNumber(cell)) {
        const QByteArray number = cell.toLatin1();
        html += "<td sdval=\"" + number + "\" sdnum=\"1033;0;General\">" + number + "</td>";
      } else {
        html += "<td>";
        AppendEscaped(html, cell);
        html += "</td>";
      }
    }
    html += "</tr>\n";
  }
  html += "</table>\n</body></html>\n";
  return html;
}

QMimeData* TableMimeData(const ExportTable& table) {
  auto* data = new QMimeData;
  data->setText(TableText(table));
  if (table.rows.size() <= kMaxHtmlRows) data->setData(QStringLiteral("text/html"), TableHtml(table));
  return data;
}
