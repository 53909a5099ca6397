#include "batch/batch.h"
#include "shell/lumisan_app.h"

#include <QApplication>

int main(int argc, char** argv) {
  // The batch mode, --help and refused options need no display: decide
  // before any Qt object exists.
  if (const std::optional<int> status = RunWithoutWindow(argc, argv)) return *status;

  QApplication application(argc, argv);
  QuitOnTerminationSignals();
  CLumisanApp app;
  if (!app.InitInstance(QApplication::arguments())) return 1;
  return QApplication::exec();
}
