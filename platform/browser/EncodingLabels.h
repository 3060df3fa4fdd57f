#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The names a page may give its character encoding, read as a browser reads them: by the
// encoding standard's table of labels ("latin1" and "ascii" are windows-1252, "utf-16" and
// "unicode" are UTF-16LE, "iso-2022-kr" is the replacement encoding), a label trimmed of the
// blanks HTML counts (tab, line feed, form feed, carriage return, space) and compared without
// ASCII case; any other label names nothing.
namespace EncodingLabels {

// The encoding's name in the table ("windows-1252", "UTF-8", "ISO-8859-2" ...); empty when the
// label is not one of the table's.
QByteArray Encoding(QByteArrayView label);

// `bytes` decoded in `encoding`, a name that Encoding gives: "replacement" reads as one U+FFFD
// for any bytes, and an encoding that this system cannot decode reads as windows-1252.
QString Decoded(const QByteArray& bytes, QByteArrayView encoding);

}  // namespace EncodingLabels
