#include "export/table_export.h"

#include <QMimeData>

#include <string_view>

#include "engine/state.h"

namespace {

// A cell is a number when the engine reads it as one (numbers are short ASCII).
bool IsNumber(std::string_view cell) { return !cell.empty() && cell.size() <= 32 && ParseNumber(cell).has_value(); }

void AppendEscaped(QByteArray& html, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '<':
        html += "&lt;";
        break;
      case '>':
        html += "&gt;";
        break;
      case '&':
        html += "&amp;";
        break;
      case '"':
        html += "&quot;";
        break;
      default:
        html += c;
    }
  }
}

void Append(QByteArray& bytes, std::string_view text) {
  bytes.append(text.data(), static_cast<qsizetype>(text.size()));
}

std::vector<std::string> Utf8(const QStringList& texts) {
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(texts.size()));
  for (const QString& text : texts) out.push_back(text.toStdString());
  return out;
}

// Room for a row: numbers of the window are at most 22 characters. Untouched
// room costs no memory (the block is mapped, not written), and what is left
// over is given back at the end.
qsizetype RoomFor(const ExportRows& rows, qsizetype perCell) {
  return static_cast<qsizetype>(rows.count) * static_cast<qsizetype>(rows.headers.size()) * perCell + 1024;
}

}  // namespace

ExportRows RowsOf(const ExportTable& table) {
  return {table.headers, table.rows.size(), [&table](std::size_t row, std::vector<std::string>& cells) {
            const QStringList& given = table.rows[row];
            cells.resize(static_cast<std::size_t>(given.size()));
            for (qsizetype i = 0; i < given.size(); ++i) cells[static_cast<std::size_t>(i)] = given[i].toStdString();
          }};
}

QByteArray TableTextUtf8(const ExportRows& rows) {
  QByteArray text;
  text.reserve(RoomFor(rows, 24));
  const auto appendLine = [&text](const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) text += '\t';
      Append(text, cells[i]);
    }
    text += '\n';
  };
  appendLine(Utf8(rows.headers));
  std::vector<std::string> cells;
  for (std::size_t row = 0; row < rows.count; ++row) {
    rows.cells(row, cells);
    appendLine(cells);
  }
  text.squeeze();
  return text;
}

QString TableText(const ExportTable& table) { return QString::fromUtf8(TableTextUtf8(RowsOf(table))); }

// LibreOffice reads a cell's number from sdval ("." as the point) in the
// language sdnum names (1033, US English) and ignores the text, which is what
// a word processor shows; without sdnum it reads the value in its own locale,
// where "908.6" is no number in Russian.
QByteArray TableHtml(const ExportRows& rows) {
  QByteArray html;
  html.reserve(RoomFor(rows, 80));
  html += "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>\n<table border=\"1\">\n<tr>";
  for (const std::string& header : Utf8(rows.headers)) {
    html += "<th>";
    AppendEscaped(html, header);
    html += "</th>";
  }
  html += "</tr>\n";
  std::vector<std::string> cells;
  for (std::size_t row = 0; row < rows.count; ++row) {
    rows.cells(row, cells);
    html += "<tr>";
    for (const std::string& cell : cells) {
      if (IsNumber(cell)) {
        html += "<td sdval=\"";
        Append(html, cell);
        html += "\" sdnum=\"1033;0;General\">";
        Append(html, cell);
        html += "</td>";
      } else {
        html += "<td>";
        AppendEscaped(html, cell);
        html += "</td>";
      }
    }
    html += "</tr>\n";
  }
  html += "</table>\n</body></html>\n";
  html.squeeze();
  return html;
}

QByteArray TableHtml(const ExportTable& table) { return TableHtml(RowsOf(table)); }

QMimeData* TableMimeData(const ExportRows& rows) {
  auto* data = new QMimeData;
  data->setData(QStringLiteral("text/plain"), TableTextUtf8(rows));
  if (rows.count <= kMaxHtmlRows) data->setData(QStringLiteral("text/html"), TableHtml(rows));
  return data;
}

QMimeData* TableMimeData(const ExportTable& table) { return TableMimeData(RowsOf(table)); }
