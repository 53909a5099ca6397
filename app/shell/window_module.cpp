/*
 * Builds the Qt application before the app object, then runs the event loop unless initialisation
 * fails.
 */
#include "shell/window_module.h"

#include "shell/lumisan_app.h"

#include <QApplication>

int LumisanWindowMain(int* argc, char** argv) {
  QApplication application(*argc, argv);
  QuitOnTerminationSignals();
  CLumisanApp app;
  if (!app.InitInstance(QApplication::arguments())) return 1;
  return QApplication::exec();
}
