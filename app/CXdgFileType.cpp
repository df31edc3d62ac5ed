/*
 * Registers the show file type with the desktop for the current user, using a shared-mime-info
 * package and a hidden desktop entry, but only while no installed handler exists. Register first
 * checks the system data directories with HasHandler. If a handler is there, it removes its own
 * per-user files. Otherwise it writes both files into the user's data directory, rewriting each
 * one only when its text differs, and runs the matching cache tool for each file that changed.
 * Tidy removes the per-user files when an installed handler has appeared, or when the program
 * named in the entry's Exec line is no longer executable; it reads that program back through
 * ExecProgram, which undoes quoteExec. Passing empty directories or nullopt falls back to
 * QStandardPaths.
 */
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
    // A missing or unreadable file falls through to a write. bChanged is only ever set, never
    // cleared, so the caller must start it at false.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
        return true;
    existing.close();
    if (!QDir().mkpath(QFileInfo(strPath).absolutePath()))
        return false;
    // QSaveFile writes a temporary file and renames it on commit, so a failed write leaves the old
    // file in place.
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
    // Waits at most 2 s to start and 5 s to finish, then kills the tool. A tool that never started
    // is not waited on.
    if (process.waitForStarted(2000) && !process.waitForFinished(5000))
        process.kill();
}

QString quoteExec(const QString& strPath)
{
    // Desktop entry quoting: reserved characters need the quoted form.
    QString s = strPath;
    // Example: "/opt/my app/run" contains a space, so it becomes "\"/opt/my app/run\"".
    if (s.contains(QRegularExpression(QStringLiteral("[\\s\"'\\\\`$<>~|&;*?#()]")))) {
        // A single backslash becomes four: one doubling for the quoted argument, and one for the
        // desktop file's own string escapes.
        s.replace(QLatin1Char('\\'), QStringLiteral("\\\\\\\\"));
        s.replace(QLatin1Char('"'), QStringLiteral("\\\\\""));
        s.replace(QLatin1Char('`'), QStringLiteral("\\\\`"));
        s.replace(QLatin1Char('$'), QStringLiteral("\\\\$"));
        s = QLatin1Char('"') + s + QLatin1Char('"');
    }
    // Applied whether or not the path was quoted, so "/a%b" becomes "/a%%b" and is never read as a
    // field code such as %f.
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
        // The per-user entry has a different file name, so it never satisfies this check.
        if (QFile::exists(strApps + QStringLiteral("kalvo-cf.desktop")))
            return true;
        // Another installed program that opens shows: the cache that
        // update-desktop-database keeps lists it by type.
        QFile cache(strApps + QStringLiteral("mimeinfo.cache"));
        if (!cache.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        while (!cache.atEnd()) {
            const QString strLine = QString::fromUtf8(cache.readLine()).trimmed();
            // A line "type=" with nothing after it lists no program and does not count.
            if (strLine.startsWith(strType + QLatin1Char('=')) && strLine.size() > strType.size() + 1)
                return true;
        }
    }
    return false;
}

namespace {

QString userDataDir(const QString& strDataDir)
{
    return strDataDir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) : strDataDir;
}

QStringList systemDataDirs(const QString& strData, const std::optional<QStringList>& arrSystemDirs)
{
    if (arrSystemDirs)
        return *arrSystemDirs;
    QStringList arrSystem = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    // Removes only an exact match of the user directory, so the user's own files are never taken
    // for an installed handler.
    arrSystem.removeAll(strData);
    return arrSystem;
}

void removeUserFiles(const QString& strData)
{
    const QString strMimeFile = strData + QStringLiteral("/mime/packages/kalvo-cf.xml");
    const QString strDesktopFile = strData + QStringLiteral("/applications/kalvo-cf-user.desktop");
    // A cache tool runs only after its file was actually removed.
    if (QFile::exists(strDesktopFile) && QFile::remove(strDesktopFile))
        runQuietly(QStringLiteral("update-desktop-database"), {strData + QStringLiteral("/applications")});
    if (QFile::exists(strMimeFile) && QFile::remove(strMimeFile))
        runQuietly(QStringLiteral("update-mime-database"), {strData + QStringLiteral("/mime")});
}

}  // namespace

QString CXdgFileType::ExecProgram(const QString& strDesktopEntry)
{
    // Only the first Exec= line is used. With none, the result is empty.
    for (const QString& strRawLine : strDesktopEntry.split(QLatin1Char('\n'))) {
        const QString strLine = strRawLine.trimmed();
        if (!strLine.startsWith(QLatin1String("Exec=")))
            continue;
        // The string's own escapes first, then the command line's quoting.
        QString strValue;
        const QString strRaw = strLine.mid(5);
        for (qsizetype i = 0; i < strRaw.size(); ++i) {
            // Collapses only doubled backslashes. Example: a raw value of "/a\\\\b" %f (four
            // backslashes) becomes "/a\\b" %f, and the quoted parse below yields /a\b.
            if (strRaw[i] == QLatin1Char('\\') && i + 1 < strRaw.size() && strRaw[i + 1] == QLatin1Char('\\'))
                ++i;
            strValue += strRaw[i];
        }
        QString strProgram;
        if (strValue.startsWith(QLatin1Char('"'))) {
            for (qsizetype i = 1; i < strValue.size() && strValue[i] != QLatin1Char('"'); ++i) {
                if (strValue[i] == QLatin1Char('\\') && i + 1 < strValue.size())
                    ++i;
                strProgram += strValue[i];
            }
        } else {
            // An unquoted value gives its first space-separated word: "/usr/bin/x %f" gives
            // /usr/bin/x.
            strProgram = strValue.section(QLatin1Char(' '), 0, 0);
        }
        return strProgram.replace(QStringLiteral("%%"), QStringLiteral("%"));
    }
    return QString();
}

bool CXdgFileType::Tidy(const QString& strDataDir, const std::optional<QStringList>& arrSystemDirs)
{
    const QString strData = userDataDir(strDataDir);
    if (strData.isEmpty())
        return false;
    QFile entry(strData + QStringLiteral("/applications/kalvo-cf-user.desktop"));
    if (!entry.exists())
        return false;
    bool bGoes = HasHandler(systemDataDirs(strData, arrSystemDirs));
    if (!bGoes && entry.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QString strProgram = ExecProgram(QString::fromUtf8(entry.readAll()));
        entry.close();
        // Example: an entry whose Exec names /tmp/old/x, which is now gone, is removed. An empty
        // or unparsable program, or an entry that cannot be read, keeps the files.
        bGoes = !strProgram.isEmpty() && !QFileInfo(strProgram).isExecutable();
    }
    if (bGoes)
        removeUserFiles(strData);
    return bGoes;
}

bool CXdgFileType::Register(const QString& strProgramPath, const QString& strDataDir,
                            const std::optional<QStringList>& arrSystemDirs)
{
    const QString strData = userDataDir(strDataDir);
    // Returns false and writes nothing when either path is empty.
    if (strData.isEmpty() || strProgramPath.isEmpty())
        return false;
    const QString strMimeFile = strData + QStringLiteral("/mime/packages/kalvo-cf.xml");
    const QString strDesktopFile = strData + QStringLiteral("/applications/kalvo-cf-user.desktop");
    if (HasHandler(systemDataDirs(strData, arrSystemDirs))) {
        // Our own per-user files from an earlier run would take precedence
        // over the installed entry: they go.
        removeUserFiles(strData);
        return true;
    }

    bool bMimeChanged = false;
    bool bDesktopChanged = false;
    const bool bMime = writeIfDifferent(strMimeFile, MimeXml(), bMimeChanged);
    // Both writes are tried even when the first fails. The result is true only when both files now
    // hold the expected text.
    const bool bDesktop = writeIfDifferent(strDesktopFile, DesktopEntry(strProgramPath), bDesktopChanged);
    // The system's caches learn of the change; without the tools the files
    // are still found by anyone who reads them directly.
    if (bMimeChanged)
        runQuietly(QStringLiteral("update-mime-database"), {strData + QStringLiteral("/mime")});
    if (bDesktopChanged)
        runQuietly(QStringLiteral("update-desktop-database"), {strData + QStringLiteral("/applications")});
    return bMime && bDesktop;
}
