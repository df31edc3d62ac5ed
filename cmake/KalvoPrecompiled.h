// Headers nearly every source of the program reads, compiled once per target
// (KALVO_PRECOMPILE in CMakeLists.txt): Qt's core, and Qt's widgets where the
// target has them.
#include <QByteArray>
#include <QCoreApplication>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#if __has_include(<QWidget>)
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QWidget>
#endif
// Our code names arrays of DMX slots "slots"; it never uses Qt's keyword of
// that name (Q_SLOTS does the same), which would otherwise come first here.
#undef slots

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
