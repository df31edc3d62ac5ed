#pragma once
// The Qt application object of the program. A failure raised by the desk
// while an event is handled is shown in a message box, and the program goes
// on with the next event.
#include <QApplication>

#include <functional>

class CException;

class CDeskApplication : public QApplication
{
    Q_OBJECT
public:
    CDeskApplication(int& argc, char** argv);
    bool notify(QObject* pReceiver, QEvent* pEvent) override;

    // Runs one delivery; a desk failure is reported and the delivery counts
    // as not handled. Other exceptions are not the desk's and pass on.
    static bool Guard(const std::function<bool()>& fnDeliver);
    // The message shown for a failure.
    static QString Describe(const CException& e);
    // Shows the message; a message box unless replaced (tests).
    static inline std::function<void(const QString&)> s_fnReport;
    // Whether windows can be seen at all: not on the off-screen or minimal
    // platforms, nor without a screen. A message box nobody can see must not
    // wait for an answer.
    static bool ScreenIsSeen();
    // A failure the operator must hear of: on stderr (a desk started from a
    // terminal or a service), and in a message box over pParent where a
    // screen shows it.
    static void ReportFailure(QWidget* pParent, const QString& strMessage);
};
