// Starts the facemark window on the installed libraries and checks that the
// markers are on the canvas.
#include "main_window.h"

#include <QApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  MainWindow window;
  window.show();
  const QImage shot = window.Canvas()->grab().toImage();
  const CPoint chin = window.Session().face.m_ptCurrent[3];
  // The chin's dot is drawn with the markers' green brush.
  if ((shot.pixel(chin.x, chin.y) & 0xFFFFFF) != 0x00FF00) {
    std::fprintf(stderr, "no marker drawn at the chin (%d, %d)\n", chin.x, chin.y);
    return 1;
  }
  std::printf("facemark runs on the installed libraries\n");
  return 0;
}
