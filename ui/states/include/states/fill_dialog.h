#pragma once

// «Заполнить таблицу»: a series of states for the table, from one end to the
// other by a step or a number of points. OK fills the model and closes; a
// faulty field is named in a message box and keeps the dialog open with that
// field focused, and the table unchanged.

#include <QDialog>

#include <optional>

#include "engine/series.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QWidget;
class StatesModel;

class FillDialog : public QDialog {
  Q_OBJECT

 public:
  FillDialog(StatesModel* model, QWidget* parent);

  // Takes up the table's unit for the chosen variable; the texts typed last
  // time stay.
  void Prepare();

  void accept() override;

  // The first row the last fill added.
  int FirstAddedRow() const { return firstAdded_; }

 private:
  Variable ChosenVariable() const;
  void FillUnits();
  void UpdateSizeFields();
  // The field's number, or a message naming it and nothing.
  std::optional<double> Number(QLineEdit* edit, SeriesField field);
  void ShowFault(const QString& message, QWidget* field);
  QWidget* FieldWidget(SeriesField field) const;

  StatesModel* model_;
  QRadioButton* temperature_;
  QRadioButton* pressure_;
  QComboBox* unit_;
  QLineEdit* from_;
  QLineEdit* to_;
  QRadioButton* byStep_;
  QLineEdit* step_;
  QRadioButton* byCount_;
  QLineEdit* count_;
  QRadioButton* linear_;
  QRadioButton* logarithmic_;
  int firstAdded_ = 0;
};
