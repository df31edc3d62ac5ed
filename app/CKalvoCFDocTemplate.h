#pragma once
// The show's document type: the texts of its document string (caption,
// new-file name, filter, extension, file type) and the rule that decides
// whether a file given to Open belongs to it.
#include <QString>

class CKalvoCFDoc;

class CKalvoCFDocTemplate
{
public:
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
    enum Confidence {
        noAttempt,
        maybeAttemptForeign,
        maybeAttemptNative,
        yesAttemptForeign,
        yesAttemptNative,
        yesAlreadyOpen,
    };

    // The seven fields of the document string.
    static QString GetDocString(DocStringIndex index);
    // Title of a show that has no file yet.
    static QString UntitledName();

    // How well strPath fits this type. A show that is already open is
    // answered as a show of this type, with no matching document, so that
    // opening it again reads it from disk instead of only showing it.
    Confidence MatchDocType(const QString& strPath, CKalvoCFDoc* pOpenDoc, CKalvoCFDoc*& rpDocMatch) const;
};
