#pragma once

// Rows of numbers as the clipboard carries them to other programs: plain text
// with a tab between cells (a spreadsheet puts each in a cell of its own) and
// an HTML table (a word processor pastes a real table; a spreadsheet reads each
// number's value from it whatever its own decimal separator).

#include <QString>
#include <QStringList>

#include <vector>

class QMimeData;

struct ExportTable {
  QStringList headers;            // one per column, with the unit
  std::vector<QStringList> rows;  // cells as the window shows them
};

// "text/plain": the header line, then one line per row, cells joined by tabs.
QString TableText(const ExportTable& table);
// "text/html": a complete document holding one table; a cell that is a number
// also carries it as its value, so a spreadsheet takes it as a number.
QString TableHtml(const ExportTable& table);
// Both, ready for QClipboard::setMimeData (the caller owns it until then).
QMimeData* TableMimeData(const ExportTable& table);
