#include "platform/CGdiObjects.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QThread>

#include <algorithm>

namespace {
// Fonts made on the application's thread, handed out again. Emptied with the
// application, so that none outlives the font system they were resolved by.
struct MadeFonts
{
    QCoreApplication* pApp = nullptr;
    QFont application;
    QHash<QPair<QString, int>, QFont> fonts;
};
MadeFonts& madeFonts()
{
    static MadeFonts made;
    return made;
}
void forgetMadeFonts()
{
    madeFonts().fonts.clear();
    madeFonts().application = QFont();
    madeFonts().pApp = nullptr;
}
}  // namespace

bool CFont::CreatePointFont(int nPointSize, const QString& faceName)
{
    // tenths of a point to pixels at 96 dpi, rounded
    const int px = std::max(1, (nPointSize * 96 + 360) / 720);
    const QFont application;
    // The desk makes its fonts afresh on every paint. On the application's
    // thread a font made before is handed out again, sharing its data: the
    // face it resolved to and its metrics are then looked up once, not at
    // every use. The fonts follow the application's own, so a change to that
    // starts afresh.
    QCoreApplication* pApp = QCoreApplication::instance();
    const bool bShared = pApp && QThread::currentThread() == pApp->thread();
    const QPair<QString, int> key(faceName, px);
    if (bShared) {
        MadeFonts& made = madeFonts();
        if (made.pApp != pApp) {
            if (!made.pApp)
                qAddPostRoutine(forgetMadeFonts);
            made.fonts.clear();
            made.pApp = pApp;
        }
        if (!(application == made.application)) {
            made.fonts.clear();
            made.application = application;
        }
        const auto found = made.fonts.constFind(key);
        if (found != made.fonts.constEnd()) {
            m_font = *found;
            return true;
        }
    }
    m_font = application;
    if (!faceName.isEmpty())
        m_font.setFamily(faceName);
    m_font.setPixelSize(px);
    if (bShared)
        madeFonts().fonts.insert(key, m_font);
    return true;
}

namespace {
QMutex& registryMutex()
{
    static QMutex m;
    return m;
}
QHash<UINT, QImage>& registry()
{
    static QHash<UINT, QImage> r;
    return r;
}
}  // namespace

void CBitmap::RegisterResource(UINT nIDResource, const QImage& image)
{
    QMutexLocker lock(&registryMutex());
    registry().insert(nIDResource, image);
}

bool CBitmap::LoadBitmap(UINT nIDResource)
{
    {
        QMutexLocker lock(&registryMutex());
        auto it = registry().constFind(nIDResource);
        if (it != registry().constEnd()) {
            m_image = *it;
            return true;
        }
    }
    QImage img(QStringLiteral(":/bitmaps/%1.png").arg(nIDResource));
    if (img.isNull())
        return false;
    m_image = img.convertToFormat(QImage::Format_RGB32);
    QMutexLocker lock(&registryMutex());
    registry().insert(nIDResource, m_image);
    return true;
}
