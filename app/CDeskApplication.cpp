/*
 * Turns desk exceptions thrown while an event is delivered into a message. notify wraps each
 * delivery in Guard, which catches CException, words it through Describe, and reports the delivery
 * as not handled. The message goes to s_fnReport when one is set, else to ReportFailure.
 * ReportFailure always writes one line to stderr and opens a box only where ScreenIsSeen.
 */
#include "app/CDeskApplication.h"

#include "platform/CException.h"

#include <QMessageBox>
#include <QScreen>

#include <cstdio>

QString CDeskApplication::Describe(const CException& e)
{
    // The specific types are tried first; anything else falls to the generic text that carries
    // what().
    if (dynamic_cast<const CInvalidArgException*>(&e))
        return tr("無効な引数が指定されました。");
    if (dynamic_cast<const CMemoryException*>(&e))
        return tr("メモリが足りません。");
    // Only the end-of-file cause of an archive failure has its own text; other causes get the
    // generic one.
    if (const auto* pArchive = dynamic_cast<const CArchiveException*>(&e);
        pArchive && pArchive->m_cause == CArchiveException::endOfFile)
        return tr("ファイルの終わりを越えて読み込もうとしました。");
    return tr("エラーが発生しました。\n%1").arg(QString::fromLocal8Bit(e.what()));
}

CDeskApplication::CDeskApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Kalvo CF"));
    setOrganizationName(QStringLiteral("Kalvo Project"));
}

bool CDeskApplication::Guard(const std::function<bool()>& fnDeliver)
{
    try {
        return fnDeliver();
    } catch (const CException& e) {
        const QString strMessage = Describe(e);
        if (s_fnReport)
            s_fnReport(strMessage);
        else
            ReportFailure(QApplication::activeWindow(), strMessage);
        return false;
    }
}

void CDeskApplication::ReportFailure(QWidget* pParent, const QString& strMessage)
{
    // Newlines are flattened so stderr gets one line per failure, while the box keeps the
    // message's line breaks.
    const QString strLine = QString(strMessage).replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fprintf(stderr, "kalvo-cf: %s\n", strLine.toLocal8Bit().constData());
    if (ScreenIsSeen())
        QMessageBox::critical(pParent, QStringLiteral("Kalvo CF"), strMessage);
}

bool CDeskApplication::ScreenIsSeen()
{
    const QString strPlatform = QGuiApplication::platformName();
    return strPlatform != QLatin1String("offscreen") && strPlatform != QLatin1String("minimal") &&
           QGuiApplication::primaryScreen() != nullptr;
}

bool CDeskApplication::notify(QObject* pReceiver, QEvent* pEvent)
{
    return Guard([&] { return QApplication::notify(pReceiver, pEvent); });
}
