#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tarabuk");
  QMainWindow window;
  window.setWindowTitle("Tarabuk");
  window.resize(1024, 700);
  window.showMaximized();
  return app.exec();
}
