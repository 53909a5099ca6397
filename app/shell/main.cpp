#include "batch/batch.h"
#include "shell/lumisan_app.h"

#include <QApplication>

#include <cstring>

int main(int argc, char** argv) {
  // The batch mode runs without a display: decide before any Qt object exists.
  if (argc > 1 && std::strcmp(argv[1], "--batch") == 0) return RunBatch(argc, argv);
  if (argc > 1 && IsInformationOption(argv[1])) return PrintInformation(argv[1]);

  QApplication application(argc, argv);
  QuitOnTerminationSignals();
  CLumisanApp app;
  if (!app.InitInstance(QApplication::arguments())) return 1;
  return QApplication::exec();
}
