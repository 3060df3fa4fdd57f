#pragma once

#include <QString>

class QXmlStreamWriter;
class qlcRecord;

// The book summary: what the program tells a loan server about a record (identifier, nature,
// title, author, date, publisher, classification, set title, provenance, attachment and, when
// asked, copies). Text form: items "#TAG#value", a "#" inside a value written as U+2021. XML
// form: a document whose root "Table" holds one element per item and one "OWN" element per line
// of the copies table.
namespace qlcModule {

// Builds the summary of the current record of `Record` into `Summary`. Text form: `CopyNo` n
// adds the items of the n-th copy's first line (0: none). XML form: every copy as "OWN". True on
// failure (the summary then holds what was built so far).
[[nodiscard]] bool BookLoadInfo(qlcRecord& Record, QString& Summary, const QString& DbName,
                                qint32 CopyNo, bool Xml);

// Appends one item: in text form to `Summary`; in XML form as an element `XmlName` (empty: the
// tag) of `Writer`. Characters that XML 1.0 forbids are left out of an element's text. True on
// failure.
[[nodiscard]] bool SorbeAppendTag(QString& Summary, const QString& Tag, const QString& Value,
                                  bool Xml = false, QXmlStreamWriter* Writer = nullptr,
                                  const QString& XmlName = {});

}  // namespace qlcModule
