// Saves what the X display shows as a PNG file: grab_screen OUT.png
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  QGuiApplication application(argc, argv);
  const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0);
  return picture.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
