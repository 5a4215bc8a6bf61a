#include "platform/ddx.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include <locale.h>
#include <array>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/app.h"

// --- CDataExchange ----------------------------------------------------------

QWidget* CDataExchange::PrepareCtrl(int id) {
  QWidget* control = m_pDlgWnd->GetDlgItem(id);
  m_lastControl = control;
  return control;
}

// The control that failed gets the focus, with its whole text selected.
void CDataExchange::Fail() {
  m_failed = true;
  if (!m_lastControl) return;
  m_lastControl->setFocus(Qt::OtherFocusReason);
  if (auto* edit = qobject_cast<QLineEdit*>(m_lastControl.data())) edit->selectAll();
}

// --- the exchange helpers ----------------------------------------------------

namespace {

constexpr int kMaxTextLength = 31;  // what the original read of an edit's text took

// One decimal floating-point number: [sign] digits [. digits] [e [sign] digits],
// with at least one digit before the exponent.
bool IsDecimalNumber(const std::string& s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  return i == s.size();
}

// strtod in the "C" locale: the process locale may use a decimal comma.
double StrtodC(const std::string& s) {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return strtod_l(s.c_str(), nullptr, c);
}

}  // namespace

QString FormatDialogDouble(double value) {
  if (value == 0.0) value = 0.0;  // no "-0"
  std::array<char, 64> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 15);
  return QString::fromLatin1(buffer.data(), static_cast<qsizetype>(result.ptr - buffer.data()));
}

std::optional<double> ParseDialogDouble(const QString& text) {
  const std::string all = text.left(kMaxTextLength).toStdString();
  const std::size_t first = all.find_first_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;
  const std::size_t last = all.find_last_not_of(" \t");
  const std::string number = all.substr(first, last - first + 1);
  if (!IsDecimalNumber(number)) return std::nullopt;
  const double value = StrtodC(number);
  if (value == 0.0 && number[0] != '0') return std::nullopt;
  // Too large for a double: no number the window could show and read again.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  if (dx->Failed()) return;
  auto* button = qobject_cast<QAbstractButton*>(dx->PrepareCtrl(id));
  if (button == nullptr) return;
  if (dx->m_bSaveAndValidate) {
    value = button->isChecked() ? 1 : 0;
  } else {
    const QSignalBlocker quiet(button);
    // The program may clear the checked button of a radio group, which the
    // user cannot.
    QButtonGroup* group = button->group();
    const bool exclusive = group != nullptr && group->exclusive();
    if (exclusive && value == 0) group->setExclusive(false);
    button->setChecked(value != 0);
    if (exclusive) group->setExclusive(true);
  }
}

void DDX_Text(CDataExchange* dx, int id, double& value) {
  if (dx->Failed()) return;
  auto* edit = qobject_cast<QLineEdit*>(dx->PrepareCtrl(id));
  if (edit == nullptr) return;
  if (!dx->m_bSaveAndValidate) {
    // Written only when what it shows changes: the same text set again is
    // still reported to assistive technology as text replaced and a caret
    // moved, in an edit the user may not even be in.
    const QString text = FormatDialogDouble(value);
    if (edit->text() == text) return;
    edit->setText(text);
    // Shown from its first character, as the original edits showed a new
    // text: Qt would leave the caret at the end and scroll a number wider
    // than the edit to its last digits.
    edit->setCursorPosition(0);
    return;
  }
  if (const std::optional<double> parsed = ParseDialogDouble(edit->text())) {
    value = *parsed;
    return;
  }
  AfxMessageBox(QString::fromLatin1(kParseRealMessage));
  dx->Fail();
}

void DDX_CBString(CDataExchange* dx, int id, QString& value) {
  if (dx->Failed()) return;
  auto* combo = qobject_cast<QComboBox*>(dx->PrepareCtrl(id));
  if (combo == nullptr) return;
  if (dx->m_bSaveAndValidate) {
    value = combo->currentText();
  } else {
    const int index = combo->findText(value, Qt::MatchExactly);
    if (index >= 0) {
      const QSignalBlocker quiet(combo);  // selecting by program is no user's choice
      combo->setCurrentIndex(index);
    }
  }
}
