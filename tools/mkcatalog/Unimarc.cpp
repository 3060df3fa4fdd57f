#include "tools/mkcatalog/Unimarc.h"

namespace MkCatalog {

QString CheckUnimarc(const MarcRecord& raw) {
    const bool marc21 = raw.Find("008") != nullptr || raw.Find("245") != nullptr;
    const QString hint = marc21 ? QStringLiteral(" (it has MARC 21 fields 008 or 245)") : QString();
    const MarcField* general = raw.Find("100");
    if (general == nullptr)
        return QStringLiteral("not a UNIMARC record: no field 100%1").arg(hint);
    const MarcSubfield* a = general->Find('a');
    bool sound = a != nullptr && a->Value.size() >= 26;
    for (qsizetype i = 0; sound && i < 8; ++i)
        sound = (a->Value.at(i) >= '0' && a->Value.at(i) <= '9') || a->Value.at(i) == ' ';
    // The type of publication date may be left blank, as real catalogues do; the dates that
    // follow are then read only where they are digits.
    if (sound)
        sound = (a->Value.at(8) >= 'a' && a->Value.at(8) <= 'z') || a->Value.at(8) == ' ';
    if (!sound)
        return QStringLiteral("not a UNIMARC record: 100 $a is not general processing data%1")
            .arg(hint);
    if (raw.Find("200") == nullptr)
        return QStringLiteral("not a UNIMARC record: no title field 200%1").arg(hint);
    return {};
}

}  // namespace MkCatalog
