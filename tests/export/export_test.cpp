/*
 * Tests the table export: plain text as tab-separated lines, each ending in a newline, and HTML
 * that escapes text and marks numeric cells with sdval and sdnum attributes. Clipboard data
 * carries HTML only up to kMaxHtmlRows rows and falls back to text alone beyond that.
 */
#include <gtest/gtest.h>

#include <QMimeData>
#include <QString>

#include <memory>

#include "export/table_export.h"

namespace {

// Mixes a header that needs escaping with numbers in exponent and negative form, which must count
// as numbers, and a text cell that must not.
ExportTable Sample() {
  ExportTable table;
  table.headers = {QStringLiteral("t, °С"), QStringLiteral("a <b> & \"c\"")};
  table.rows = {{QStringLiteral("212.37"), QStringLiteral("1e-05")}, {QStringLiteral("-0.5"), QStringLiteral("н/д")}};
  return table;
}

}  // namespace

TEST(Export, TextIsTabSeparatedLines) {
  EXPECT_EQ(TableText(Sample()), QStringLiteral("t, °С\ta <b> & \"c\"\n212.37\t1e-05\n-0.5\tн/д\n"));
}

TEST(Export, HtmlCarriesNumbersAsValuesAndEscapesText) {
  const QString html = QString::fromUtf8(TableHtml(Sample()));
  EXPECT_TRUE(html.contains(QStringLiteral("<th>a &lt;b&gt; &amp; &quot;c&quot;</th>"))) << html.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("<th>t, °С</th>")));
  for (const char* number : {"212.37", "1e-05", "-0.5"})
    EXPECT_TRUE(html.contains(QStringLiteral("<td sdval=\"%1\" sdnum=\"1033;0;General\">%1</td>").arg(number)))
        << number;
  // Text is never given a value.
  EXPECT_TRUE(html.contains(QStringLiteral("<td>н/д</td>")));
  // Exactly three cells get a value: the three numbers, and no header or text cell.
  EXPECT_EQ(html.count(QStringLiteral("sdval")), 3);
}

TEST(Export, TheClipboardGetsHtmlUpToItsLimit) {
  ExportTable table;
  table.headers = {QStringLiteral("p, Па")};
  table.rows.assign(kMaxHtmlRows, QStringList{QStringLiteral("1000")});
  std::unique_ptr<QMimeData> data(TableMimeData(table));
  EXPECT_TRUE(data->hasHtml());
  // One <tr> per data row plus one for the header row.
  EXPECT_EQ(data->html().count(QStringLiteral("<tr>")), static_cast<qsizetype>(kMaxHtmlRows) + 1);
  table.rows.emplace_back(QStringList{QStringLiteral("2000")});
  data.reset(TableMimeData(table));
  // One row past kMaxHtmlRows drops the HTML, while the text still holds every row.
  EXPECT_FALSE(data->hasHtml());
  EXPECT_TRUE(data->text().endsWith(QStringLiteral("1000\n2000\n")));
}
