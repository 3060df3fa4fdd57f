#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The kinds of file that the files folder serves: what the terminals fetch from it (pages and
// record templates, the style sheets, scripts and pictures that pages name, text lists, filter
// files), each known by the name asked for and by its content:
//   .htm .html .svg                 text that opens with markup ("<", after blanks)
//   .css .js .txt                   text
//   .png .gif .jpg .jpeg .bmp .ico  a picture of that format (its signature)
//   .tif .tiff .webp
//   any other name                  a record-number set (filter files: the set header)
// Text is bytes of UTF-8 or Windows-1252 text: no control byte but tab, line ends and form feed.
// The content is read piece by piece; a file whose start shows it is not of its kind (a gzip,
// a key, a picture of another format) need not be read further. What a file of its kind holds
// is not judged here (WithheldFiles looks for the server's secrets in it).
class ServedKind final {
public:
    // The kind that a file asked for as `name` (a path; its last part's extension, in any case)
    // must be of.
    explicit ServedKind(const QString& name);

    // Reads the next piece of the content; false once it cannot be of the kind (the rest need
    // not be read).
    bool Feed(const char* data, qsizetype size);
    // Why the content read is not of the kind, in a few words; "" when it is.
    QString Finish();

    // The extensions of the kinds served by name, without the dot.
    static QStringList Extensions();

private:
    enum class Kind { Markup, Text, Picture, Set };

    void textByte(char c);

    Kind kind_ = Kind::Set;
    QString extension_;
    QString refused_;
    qint64 total_ = 0;
    QByteArray head_;  // the first bytes, for signatures and the set header

    // Text: a byte-order mark at the start is no part of it.
    qint64 textAt_ = 0;
    qint32 bom_ = 0;        // bytes of it met
    bool started_ = false;  // a byte other than blank was met
};
