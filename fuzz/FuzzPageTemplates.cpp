// Feeds arbitrary page texts to the placeholder substitution of the program's own pages, with
// every source giving values: each text, script and title is substituted or refused.
#include <cstdlib>

#include "FuzzFolder.h"
#include "client/present/PageSubstitution.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Invalid UTF-8 becomes replacement characters here, so no input is turned away before the
    // substitution.
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    PlaceholderSources sources;
    sources.Image = [] { return QStringLiteral("<img src=\"a.jpg\">"); };
    sources.ImageList = [] { return QStringLiteral("<ul><li>a</li></ul>"); };
    sources.Field = [](qint32 code) { return QStringLiteral("campo %1 &amp;").arg(code); };
    // Raw angle brackets, an ampersand and quotes, where the field source above gives an entity
    // already escaped.
    sources.Key = [] { return QStringLiteral("<chiave> & \"altro\""); };
    if (FuzzFolder::Dir().isValid())
        sources.InfoFolders = QStringList{FuzzFolder::Dir().path()};
    PageSubstitution substitution(sources);
    substitution.AsyncMessageSet(QStringLiteral("A"), QStringLiteral("messaggio"));

    // A copy, because the unchanged text is needed again for the document below.
    QString once = text;
    bool changed = false;
    (void)substitution.DocumentReplaceVars(once, changed);

    PageDocumentText document;
    // The second script is the first half of the text, so a placeholder can be cut in two: seven
    // characters leave three.
    document.Scripts = QStringList{text, text.left(text.size() / 2)};
    document.Title = text.left(128);
    document.Body = text;
    PageDocumentChanges changes;
    QString caption;
    (void)substitution.DocumentReplace(document, true, changes,
                                       [&caption](const QString& context) { caption = context; });
    // One process runs many inputs, so errors recorded by a refusal are cleared before the next
    // one.
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
