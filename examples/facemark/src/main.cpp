// facemark [face-photo]: edit the outlines of a face with the face libraries.
#include "drawn_face.h"
#include "main_window.h"

#include <QApplication>
#include <QTextStream>

// Exit code 2 means wrong usage and 1 a photo that could not be loaded. QApplication comes first,
// so that it can take out Qt's own options.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments();
  QImage picture;
  if (args.size() > 2 || (args.size() == 2 && args[1].startsWith(QLatin1Char('-')))) {
    QTextStream(stderr) << "usage: facemark [face-photo]\n";
    return 2;
  }
  // Without an argument the picture stays null, and MainWindow draws a face.
  if (args.size() == 2) {
    QString error;
    picture = LoadFacePhoto(args[1], &error);
    if (picture.isNull()) {
      QTextStream(stderr) << "facemark: " << error << "\n";
      return 1;
    }
  }
  MainWindow window(picture);
  window.show();
  return QApplication::exec();
}
