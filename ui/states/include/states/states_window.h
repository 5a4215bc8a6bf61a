#pragma once

// «Таблица состояний»: a window of its own beside the calculation window showing the
// model's rows in units of its own choice, filled with series, copied to the
// clipboard and saved as CSV. Closing it (Esc) hides it; the rows stay in
// the model, which outlives the window.

#include <QDialog>
#include <QString>

#include <vector>

#include "files/save_dialog.h"

class QComboBox;
class QPushButton;
class QTableView;
class FillDialog;
class StatesModel;

class StatesWindow : public QDialog {
  Q_OBJECT

 public:
  // Shows the model in the units given (the calculation window's), which
  // become the model's.
  StatesWindow(StatesModel* model, const QString& temperatureUnit, const QString& pressureUnit, QWidget* parent);

  QTableView* View() const { return view_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void TellCurrentCell();
  void ShowUnits();
  void OnUnitChosen();
  void OnFill();
  void OnCopy();
  void OnClear();
  void OnSave();
  void ShowSaveFault(const QString& path, const QString& why);
  // The selected rows, or all rows when none is selected.
  std::vector<int> RowsToCopy() const;

  StatesModel* model_;
  QComboBox* temperatureUnit_;
  QComboBox* pressureUnit_;
  QTableView* view_;
  QPushButton* fill_;
  QPushButton* copy_;
  QPushButton* clear_;
  QPushButton* save_;
  FillDialog* fillDialog_ = nullptr;
  SaveFolder folder_;  // where the last table was saved
};
