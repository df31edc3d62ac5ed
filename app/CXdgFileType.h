#pragma once
// The ".kalvo" show file type for the current user on a freedesktop system:
// a shared-mime-info type and a desktop entry that opens shows with this
// program, written when asked (kalvo-cf --register-file-type, for a program
// run from a build tree; an installed package brings its own). Written only
// when missing or different, so repeating it changes nothing. An installed
// program (a system-wide entry handling the type) keeps the type: the
// per-user files are then not written. Every start tidies: per-user files
// that would shadow an installed entry, or whose program is gone (a deleted
// build tree), are taken away; any failure there is silent.
#include <QString>
#include <QStringList>

#include <optional>

class CXdgFileType
{
public:
    static constexpr const char* kMimeType = "application/x-kalvocf-document";

    // Registers under strDataDir, by default the user's data folder
    // ($XDG_DATA_HOME, ~/.local/share), unless one of the system data folders
    // (by default $XDG_DATA_DIRS) has an entry handling the type. Returns true
    // when the type is registered afterwards, per user or system-wide.
    static bool Register(const QString& strProgramPath, const QString& strDataDir = QString(),
                         const std::optional<QStringList>& arrSystemDirs = std::nullopt);

    // Takes the per-user files away when an installed entry handles the type
    // or the program the per-user entry starts no longer exists. True when
    // something was taken away.
    static bool Tidy(const QString& strDataDir = QString(),
                     const std::optional<QStringList>& arrSystemDirs = std::nullopt);
    // The program a desktop entry's Exec line starts (quoting undone), or empty.
    static QString ExecProgram(const QString& strDesktopEntry);

    // True when a desktop entry under one of arrDataDirs handles the type.
    static bool HasHandler(const QStringList& arrDataDirs);

    static QString MimeXml();
    static QString DesktopEntry(const QString& strProgramPath);
};
