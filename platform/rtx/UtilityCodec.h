#pragma once

#include <QByteArray>
#include <QString>

// Stored text is single-byte Windows-1252; these are the one pair of conversions between it and
// the program's text.
namespace KxRtxOle::Utility {

// Every byte gives one character; the five bytes that Windows-1252 leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) give the control characters of the same value, so that every byte comes
// back unchanged through ToCp1252.
QString FromCp1252(const QByteArray& bytes);

// One byte per character. A character that Windows-1252 lacks is transliterated (accents
// dropped, common punctuation replaced, ligatures split) or else becomes '?'; either way it is
// counted in `substituted` when given (a surrogate pair counts once).
QByteArray ToCp1252(const QString& text, qint32* substituted = nullptr);

// The conversion of values and keys of old-layout files, which a DOS indexer wrote in code page
// 850: each byte becomes the Windows-1252 byte of the same character; bytes whose character
// Windows-1252 lacks (box drawing and the like) are kept as they are.
QByteArray ConvertStoredText(const QByteArray& text);

}  // namespace KxRtxOle::Utility
