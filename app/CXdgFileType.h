#pragma once
// The ".kalvo" show file type for the current user on a freedesktop system:
// a shared-mime-info type and a desktop entry that opens shows with this
// program. Written only when missing or different, so repeating it changes
// nothing; any failure is silent (the program runs the same without it).
// An installed program (a system-wide entry handling the type) keeps the
// type: the per-user files are then not written, and ones left by an earlier
// run (perhaps of a build tree) are taken away so they cannot shadow it.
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

    // True when a desktop entry under one of arrDataDirs handles the type.
    static bool HasHandler(const QStringList& arrDataDirs);

    static QString MimeXml();
    static QString DesktopEntry(const QString& strProgramPath);
};
