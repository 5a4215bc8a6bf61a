#pragma once

// Rows of numbers as the clipboard carries them to other programs: plain text
// with a tab between cells (a spreadsheet puts each in a cell of its own) and
// an HTML table (a word processor pastes a real table; a spreadsheet reads each
// number's value from it whatever its own decimal separator).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

class QMimeData;

struct ExportTable {
  QStringList headers;            // one per column, with the unit
  std::vector<QStringList> rows;  // cells as the window shows them
};

// Beyond this many rows the clipboard carries the text alone: an HTML table
// of them would take hundreds of megabytes, more than a spreadsheet takes in
// by pasting (a saved CSV file is the way for such tables).
inline constexpr std::size_t kMaxHtmlRows = 100000;

// "text/plain": the header line, then one line per row, cells joined by tabs.
QString TableText(const ExportTable& table);
// "text/html" in UTF-8: a complete document holding one table; a cell that is
// a number also carries it as its value, so a spreadsheet takes it as a number.
QByteArray TableHtml(const ExportTable& table);
// Both (the HTML up to kMaxHtmlRows rows), ready for QClipboard::setMimeData
// (the caller owns it until then).
QMimeData* TableMimeData(const ExportTable& table);
