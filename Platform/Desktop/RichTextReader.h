#pragma once

#include "Error.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QTextDocument;

namespace platform {

// Reads rich-text documents (RTF, and RTFD folders: an RTF file with its pictures beside it)
// into a QTextDocument, as the text view of the platform this was written for reads them.
//
// The subset read: groups; paragraphs, line breaks and tabs; bold, italic, underline, font
// size and text colour (with the colour table); paragraph alignment; code-page and Unicode
// escapes; the usual symbol words (quotes, dashes, bullets, non-breaking space); hyperlink
// fields (their result text links to the address); PNG and JPEG pictures embedded in the text
// or attached in an RTFD folder. Everything else is skipped without harm: font tables, style
// sheets, document information and every destination marked as ignorable.
//
// Plain-text files read as they are, as UTF-8.
class RichTextReader {
public:
    enum ErrorCode { FileUnreadable = 1, NotRichText = 2 };
    inline static const QString ErrorDomain = QStringLiteral("RichTextReaderError");

    // Fills `document` from RTF text. `attachmentsFolder` is where RTFD pictures are found
    // (empty: none). False, with the document left empty, when the text is not RTF.
    static bool readRtf(const QByteArray& rtf, QTextDocument* document, const QString& attachmentsFolder, Error* error);

    // Fills `document` from a file: ".rtf", an ".rtfd" folder (its TXT.rtf), or anything
    // else as plain UTF-8 text.
    static bool readFile(const QString& path, QTextDocument* document, Error* error);
};

} // namespace platform
