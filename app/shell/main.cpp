#include "batch/batch.h"
#include "shell/lumisan_app.h"
#include "shell/qsettings_profile.h"

#include <QApplication>

int main(int argc, char** argv) {
  // The batch mode, --help and refused options need no display: decide
  // before any Qt object exists.
  {
    CQSettingsFile settings;
    if (const std::optional<int> status = RunWithoutWindow(argc, argv, settings)) return *status;
  }

  QApplication application(argc, argv);
  QuitOnTerminationSignals();
  CLumisanApp app;
  if (!app.InitInstance(QApplication::arguments())) return 1;
  return QApplication::exec();
}
