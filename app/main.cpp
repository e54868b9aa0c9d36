// The program's entry: builds the application object and opens the first
// window on the configured database (the embedded demo database by default).
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Maestro de Articulos"));
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Maestro de Articulos"));
    auto *label = new QLabel(QStringLiteral("Maestro de Articulos"), &w);
    label->setAlignment(Qt::AlignCenter);
    w.setCentralWidget(label);
    w.resize(800, 600);
    w.show();
    return app.exec();
}
