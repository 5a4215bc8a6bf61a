#include "export/table_export.h"

#include <QMimeData>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/state.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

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

void AdviseHugePages([[maybe_unused]] QByteArray& bytes) {
#ifdef MADV_HUGEPAGE
  constexpr qsizetype kHugePage = qsizetype{2} << 20;
  char* const data = bytes.data();
  const auto misalignment = static_cast<qsizetype>(reinterpret_cast<std::uintptr_t>(data) % kHugePage);
  const qsizetype skip = misalignment == 0 ? 0 : kHugePage - misalignment;
  const qsizetype length = (bytes.size() - skip) / kHugePage * kHugePage;
  if (length > 0) madvise(data + skip, static_cast<std::size_t>(length), MADV_HUGEPAGE);  // a hint only
#endif
}

// Walks the rows' cells a row at a time, in a buffer of its own.
class CellReader {
 public:
  explicit CellReader(const ExportRows& rows)
      : rows_(rows),
        columns_(static_cast<std::size_t>(rows.headers.size())),
        buffer_(columns_ * (rows.cellBytes + 1)),
        ends_(columns_) {}
  void Read(std::size_t row) { rows_.cells(row, buffer_.data(), '\0', ends_.data()); }
  std::string_view Cell(std::size_t column) const {
    const char* begin = column == 0 ? buffer_.data() : ends_[column - 1] + 1;
    return {begin, static_cast<std::size_t>(ends_[column] - begin)};
  }
  std::size_t Columns() const { return columns_; }

 private:
  const ExportRows& rows_;
  std::size_t columns_;
  std::vector<char> buffer_;
  std::vector<char*> ends_;
};

}  // namespace

ExportRows RowsOf(const ExportTable& table) {
  std::size_t cellBytes = 1;
  for (const QStringList& row : table.rows)
    for (const QString& cell : row) cellBytes = std::max(cellBytes, static_cast<std::size_t>(cell.size()) * 3);
  return {table.headers, table.rows.size(), cellBytes,
          [&table](std::size_t row, char* out, char separator, char** ends) {
            const QStringList& given = table.rows[row];
            for (qsizetype i = 0; i < given.size(); ++i) {
              const QByteArray cell = given[i].toUtf8();
              out = std::copy(cell.begin(), cell.end(), out);
              ends[i] = out;
              *out++ = separator;
            }
            return out;
          }};
}

// The lines are written straight into a block as large as the longest cells
// could need: the part never written costs no memory (a block this large is
// mapped, not touched) and is given back at the end; its pages are 2 MB
// where the system offers them, so that writing faults rarely.
QByteArray TableTextUtf8(const ExportRows& rows) {
  QByteArray header;
  const std::vector<std::string> headers = Utf8(rows.headers);
  for (std::size_t i = 0; i < headers.size(); ++i) {
    if (i > 0) header += '\t';
    Append(header, headers[i]);
  }
  header += '\n';
  const auto columns = static_cast<std::size_t>(headers.size());
  const qsizetype lineBytes = static_cast<qsizetype>(columns) * (static_cast<qsizetype>(rows.cellBytes) + 1) + 1;
  QByteArray text(header.size() + static_cast<qsizetype>(rows.count) * lineBytes, Qt::Uninitialized);
  AdviseHugePages(text);
  char* out = std::copy(header.begin(), header.end(), text.data());
  std::vector<char*> ends(columns);
  for (std::size_t row = 0; row < rows.count; ++row) {
    char* end = rows.cells(row, out, '\t', ends.data());
    if (columns > 0) end[-1] = '\n';
    out = end;
  }
  text.truncate(out - text.data());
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
  // A cell holds its text twice and some 50 characters of markup.
  html.reserve(
      static_cast<qsizetype>(rows.count * static_cast<std::size_t>(rows.headers.size()) * (2 * rows.cellBytes + 50)) +
      1024);
  html += "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>\n<table border=\"1\">\n<tr>";
  for (const std::string& header : Utf8(rows.headers)) {
    html += "<th>";
    AppendEscaped(html, header);
    html += "</th>";
  }
  html += "</tr>\n";
  CellReader reader(rows);
  for (std::size_t row = 0; row < rows.count; ++row) {
    reader.Read(row);
    html += "<tr>";
    for (std::size_t column = 0; column < reader.Columns(); ++column) {
      const std::string_view cell = reader.Cell(column);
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
