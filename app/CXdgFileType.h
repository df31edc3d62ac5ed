#pragma once
// The ".kalvo" show file type for the current user on a freedesktop system:
// a shared-mime-info type and a desktop entry that opens shows with this
// program. Written only when missing or different, so repeating it changes
// nothing; any failure is silent (the program runs the same without it).
#include <QString>

class CXdgFileType
{
public:
    static constexpr const char* kMimeType = "application/x-kalvocf-document";

    // Registers under strDataDir, by default the user's data folder
    // ($XDG_DATA_HOME, ~/.local/share). Returns true when both files are in
    // place afterwards.
    static bool Register(const QString& strProgramPath, const QString& strDataDir = QString());

    static QString MimeXml();
    static QString DesktopEntry(const QString& strProgramPath);
};
