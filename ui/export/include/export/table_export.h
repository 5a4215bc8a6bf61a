#pragma once

// Rows of numbers as the clipboard carries them to other programs: plain text
// with a tab between cells (a spreadsheet puts each in a cell of its own) and
// an HTML table (a word processor pastes a real table; a spreadsheet reads each
// number's value from it whatever its own decimal separator).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <vector>

class QMimeData;

struct ExportTable {
  QStringList headers;            // one per column, with the unit
  std::vector<QStringList> rows;  // cells as the window shows them
};

// The same table given row by row, so that a million rows are never held as a
// string per cell: each row's cells are made while the text is written.
struct ExportRows {
  QStringList headers;
  std::size_t count = 0;
  // The most bytes a cell takes.
  std::size_t cellBytes = 32;
  // Writes the cells of row (below count), as the window shows them, in UTF-8
  // from out, each followed by separator (room for cellBytes and it each),
  // and the end of each cell into ends (one per column); gives the end of all.
  std::function<char*(std::size_t row, char* out, char separator, char** ends)> cells;
};

ExportRows RowsOf(const ExportTable& table);

// Beyond this many rows the clipboard carries the text alone: an HTML table
// of them would take hundreds of megabytes, more than a spreadsheet takes in
// by pasting (a saved CSV file is the way for such tables).
inline constexpr std::size_t kMaxHtmlRows = 100000;

// "text/plain": the header line, then one line per row, cells joined by tabs.
QString TableText(const ExportTable& table);
// The same text in UTF-8, as the clipboard hands it on.
QByteArray TableTextUtf8(const ExportRows& rows);
// "text/html" in UTF-8: a complete document holding one table; a cell that is
// a number also carries it as its value, so a spreadsheet takes it as a number.
QByteArray TableHtml(const ExportTable& table);
QByteArray TableHtml(const ExportRows& rows);
// Both (the HTML up to kMaxHtmlRows rows), ready for QClipboard::setMimeData
// (the caller owns it until then). The text is kept in UTF-8, the form it
// leaves in: half the memory of a QString, and no copy made when pasted.
QMimeData* TableMimeData(const ExportTable& table);
QMimeData* TableMimeData(const ExportRows& rows);
