// Saves a table of states as the window does, for the file-system cases a
// widget test cannot set up (tests/states/save_faults_test.sh).
//   states_save_probe PATH ROWS   prints the reason and exits 1 when refused

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <string>

#include "engine/units.h"
#include "states/states_csv.h"
#include "states/states_model.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fputs("usage: states_save_probe PATH ROWS\n", stderr);
    return 2;
  }
  SeriesRequest request;
  request.variable = Variable::Temperature;
  request.unit = std::string(UNIT_CELSIUS);
  request.from = 0;
  request.to = 374;
  request.count = std::stoll(argv[2]);
  StatesModel model;
  if (const auto fault = model.Fill(request)) {
    std::fprintf(stderr, "%s\n", fault->message.c_str());
    return 2;
  }
  QString why;
  if (!SaveCsv(model, QString::fromLocal8Bit(argv[1]), &why)) {
    std::printf("%s\n", why.toStdString().c_str());
    return 1;
  }
  return 0;
}
