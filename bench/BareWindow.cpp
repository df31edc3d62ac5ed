// The floor for the whole-process benchmark: one empty QMainWindow with a
// menu bar and a status line, in the application's default font and the
// desk's window size, so that what a Qt Widgets program holds and spends
// by itself is measured beside the desk in the same run.
// Usage: BareWindow   (runs until it is ended)
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    window.statusBar()->addWidget(new QLabel(QStringLiteral("出力なし")));
    window.resize(1330, 710);
    window.show();
    return app.exec();
}
