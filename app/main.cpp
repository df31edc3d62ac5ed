// Kalvo CF: start-up. For now a window that runs the output refresh and
// shows what it finds; the desk itself takes this window's place.
#include "drmx/CDrMXRegistry.h"
#include "drmx/CLoopbackBackend.h"
#include "drmx/CLoopbackBus.h"
#include "output/DmxRefresh.h"
#include "output/DoctorMXList.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kalvo CF"));

    CLoopbackBus::Instance().SetDeviceCount(1);
    CDrMXRegistry::Instance().SetBackends({std::make_shared<CLoopbackBackend>()});

    QLabel window;
    window.setWindowTitle(QStringLiteral("Kalvo CF"));
    window.setMinimumSize(360, 80);
    window.setAlignment(Qt::AlignCenter);

    UINT nTimerID = DmxStartRefresh();
    QTimer status;
    QObject::connect(&status, &QTimer::timeout, &window, [&window] {
        window.setText(QStringLiteral("DMX devices: %1").arg(DmxDeviceCount()));
    });
    status.start(200);
    window.show();
    const int rc = app.exec();
    DmxShutdown(nTimerID, {});
    return rc;
}
