// The per-user file type next to system-wide entries: an installed program
// keeps the type, and the per-user entry never shadows it.
#include "app/CXdgFileType.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
void writeFile(const QString& strPath, const QByteArray& bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(strPath).absolutePath()));
    QFile file(strPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
}  // namespace

TEST(XdgFileType, InstalledHandlerKeepsTheTypeAndStaleUserFilesGo)
{
    struct Case {
        const char* name;
        const char* file;  // under the system data folder
        QByteArray text;
        bool bUserFiles;  // per-user files expected afterwards
    };
    const Case cases[] = {
        {"no system entry", nullptr, {}, true},
        {"the installed program", "applications/kalvo-cf.desktop", "[Desktop Entry]\n", false},
        {"another program for the type", "applications/mimeinfo.cache",
         "[MIME Cache]\ntext/plain=editor.desktop;\napplication/x-kalvocf-document=other.desktop;\n", false},
        {"a cache without the type", "applications/mimeinfo.cache",
         "[MIME Cache]\ntext/plain=editor.desktop;\napplication/x-kalvocf-documents=x.desktop;\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const QString strUser = root.path() + "/home/share";
        const QString strSystem = root.path() + "/usr/share";
        if (c.file)
            writeFile(strSystem + "/" + c.file, c.text);
        // An earlier run of a build tree left its per-user entry behind.
        const QString strDesktop = strUser + "/applications/kalvo-cf-user.desktop";
        const QString strMime = strUser + "/mime/packages/kalvo-cf.xml";
        ASSERT_TRUE(CXdgFileType::Register(QStringLiteral("/tmp/build/kalvo-cf"), strUser, QStringList()));
        ASSERT_TRUE(QFile::exists(strDesktop));

        EXPECT_TRUE(CXdgFileType::Register(QStringLiteral("/usr/bin/kalvo-cf"), strUser,
                                           QStringList{root.path() + "/missing", strSystem}));
        EXPECT_EQ(QFile::exists(strDesktop), c.bUserFiles);
        EXPECT_EQ(QFile::exists(strMime), c.bUserFiles);
        if (c.file) {  // the system's own files are never touched
            EXPECT_TRUE(QFile::exists(strSystem + "/" + c.file));
        }
    }
}

TEST(XdgFileType, AnEntryWhoseProgramIsGoneIsTakenAwayAtStart)
{
    QTemporaryDir root;
    const QString strUser = root.path() + "/home/share";
    const QString strDesktop = strUser + "/applications/kalvo-cf-user.desktop";
    const QStringList arrNoSystem;
    // Build trees at awkward places: the Exec line's quoting is undone.
    for (const QString& strName : {QStringLiteral("kalvo-cf"), QStringLiteral("my build/100% \"x\" $HOME\\kalvo-cf")}) {
        SCOPED_TRACE(strName.toStdString());
        const QString strProgram = root.path() + "/tree/" + strName;
        writeFile(strProgram, "#!/bin/sh\n");
        QFile::setPermissions(strProgram, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(CXdgFileType::ExecProgram(CXdgFileType::DesktopEntry(strProgram)), strProgram);
        ASSERT_TRUE(CXdgFileType::Register(strProgram, strUser, arrNoSystem));
        // The program is there: the entry stays.
        EXPECT_FALSE(CXdgFileType::Tidy(strUser, arrNoSystem));
        EXPECT_TRUE(QFile::exists(strDesktop));
        // The build tree was deleted: the entry goes at the next start.
        ASSERT_TRUE(QFile::remove(strProgram));
        EXPECT_TRUE(CXdgFileType::Tidy(strUser, arrNoSystem));
        EXPECT_FALSE(QFile::exists(strDesktop));
        EXPECT_FALSE(QFile::exists(strUser + "/mime/packages/kalvo-cf.xml"));
    }
    EXPECT_FALSE(CXdgFileType::Tidy(strUser, arrNoSystem)) << "nothing there, nothing to do";
}
