#pragma once
// The Qt application object of the program. A failure raised by the desk
// while an event is handled is shown in a message box, and the program goes
// on with the next event.
#include <QApplication>

class CDeskApplication : public QApplication
{
    Q_OBJECT
public:
    CDeskApplication(int& argc, char** argv);
    bool notify(QObject* pReceiver, QEvent* pEvent) override;
};
