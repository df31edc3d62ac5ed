#include "app/CXdgFileType.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// True when the file holds exactly strText afterwards; rewrites it only when it differs.
bool writeIfDifferent(const QString& strPath, const QString& strText, bool& bChanged)
{
    const QByteArray bytes = strText.toUtf8();
    QFile existing(strPath);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
        return true;
    existing.close();
    if (!QDir().mkpath(QFileInfo(strPath).absolutePath()))
        return false;
    QSaveFile file(strPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return false;
    bChanged = true;
    return true;
}

void runQuietly(const QString& strTool, const QStringList& arrArgs)
{
    const QString strExe = QStandardPaths::findExecutable(strTool);
    if (strExe.isEmpty())
        return;
    QProcess process;
    process.setProgram(strExe);
    process.setArguments(arrArgs);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Only after a change, so normally never: wait briefly, never hang the start.
    process.start();
    if (process.waitForStarted(2000) && !process.waitForFinished(5000))
        process.kill();
}

QString quoteExec(const QString& strPath)
{
    // Desktop entry quoting: reserved characters need the quoted form.
    QString s = strPath;
    if (s.contains(QRegularExpression(QStringLiteral("[\\s\"'\\\\`$<>~|&;*?#()]")))) {
        s.replace(QLatin1Char('\\'), QStringLiteral("\\\\\\\\"));
        s.replace(QLatin1Char('"'), QStringLiteral("\\\\\""));
        s.replace(QLatin1Char('`'), QStringLiteral("\\\\`"));
        s.replace(QLatin1Char('$'), QStringLiteral("\\\\$"));
        s = QLatin1Char('"') + s + QLatin1Char('"');
    }
    s.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return s;
}

}  // namespace

QString CXdgFileType::MimeXml()
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
               "  <mime-type type=\"%1\">\n"
               "    <comment>Kalvo CF show</comment>\n"
               "    <comment xml:lang=\"ja\">KalvoCF ショーファイル</comment>\n"
               "    <glob pattern=\"*.kalvo\"/>\n"
               "  </mime-type>\n"
               "</mime-info>\n")
        .arg(QLatin1String(kMimeType));
}

QString CXdgFileType::DesktopEntry(const QString& strProgramPath)
{
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Kalvo CF\n"
               "Comment=Three-scene preset lighting desk sending DMX512\n"
               "Comment[ja]=3段プリセット for DoctorMX\n"
               "Exec=%1 %f\n"
               "Terminal=false\n"
               "NoDisplay=true\n"
               "MimeType=%2;\n")
        .arg(quoteExec(strProgramPath), QLatin1String(kMimeType));
}

bool CXdgFileType::HasHandler(const QStringList& arrDataDirs)
{
    const QString strType = QLatin1String(kMimeType);
    for (const QString& strDir : arrDataDirs) {
        const QString strApps = strDir + QStringLiteral("/applications/");
        if (QFile::exists(strApps + QStringLiteral("kalvo-cf.desktop")))
            return true;
        // Another installed program that opens shows: the cache that
        // update-desktop-database keeps lists it by type.
        QFile cache(strApps + QStringLiteral("mimeinfo.cache"));
        if (!cache.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        while (!cache.atEnd()) {
            const QString strLine = QString::fromUtf8(cache.readLine()).trimmed();
            if (strLine.startsWith(strType + QLatin1Char('=')) && strLine.size() > strType.size() + 1)
                return true;
        }
    }
    return false;
}

bool CXdgFileType::Register(const QString& strProgramPath, const QString& strDataDir,
                            const std::optional<QStringList>& arrSystemDirs)
{
    const QString strData =
        strDataDir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) : strDataDir;
    if (strData.isEmpty() || strProgramPath.isEmpty())
        return false;
    const QString strMimeFile = strData + QStringLiteral("/mime/packages/kalvo-cf.xml");
    const QString strDesktopFile = strData + QStringLiteral("/applications/kalvo-cf-user.desktop");

    QStringList arrSystem;
    if (arrSystemDirs) {
        arrSystem = *arrSystemDirs;
    } else {
        arrSystem = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
        arrSystem.removeAll(strData);
    }
    if (HasHandler(arrSystem)) {
        // Our own per-user files from an earlier run would take precedence
        // over the installed entry: they go.
        if (QFile::exists(strDesktopFile) && QFile::remove(strDesktopFile))
            runQuietly(QStringLiteral("update-desktop-database"), {strData + QStringLiteral("/applications")});
        if (QFile::exists(strMimeFile) && QFile::remove(strMimeFile))
            runQuietly(QStringLiteral("update-mime-database"), {strData + QStringLiteral("/mime")});
        return true;
    }

    bool bMimeChanged = false;
    bool bDesktopChanged = false;
    const bool bMime = writeIfDifferent(strMimeFile, MimeXml(), bMimeChanged);
    const bool bDesktop = writeIfDifferent(strDesktopFile, DesktopEntry(strProgramPath), bDesktopChanged);
    // The system's caches learn of the change; without the tools the files
    // are still found by anyone who reads them directly.
    if (bMimeChanged)
        runQuietly(QStringLiteral("update-mime-database"), {strData + QStringLiteral("/mime")});
    if (bDesktopChanged)
        runQuietly(QStringLiteral("update-desktop-database"), {strData + QStringLiteral("/applications")});
    return bMime && bDesktop;
}
