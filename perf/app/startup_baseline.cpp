// The baseline of startup_bench: the least a Qt Widgets program does to show
// a window of the main window's size with a few controls.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle("Baseline");
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(new QLabel("A minimal Qt window"));
  layout->addWidget(new QPushButton("Button"));
  window.resize(800, 600);
  window.show();
  return application.exec();
}
