#include "platform/ui/UiLanguage.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

#include "platform/rtx/UtilityErrors.h"

namespace {

struct Installed {
    QString code;
    std::unique_ptr<QTranslator> toolkit;
    std::unique_ptr<QTranslator> program;
};

Installed& installed() {
    static Installed state;
    return state;
}

// A translator of `file`, installed; null when the file is not there or not a catalogue.
std::unique_ptr<QTranslator> installedTranslator(const QString& file, const QString& folder) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(file, folder) || !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator;
}

}  // namespace

namespace UiLanguage {

QString CatalogueOf(const QString& code) {
    return QStringLiteral(":/translations/qrove_%1.qm").arg(code.toLower());
}

bool Use(const QString& code) {
    const QString wanted = code.trimmed().toUpper();
    if (wanted.isEmpty()) {
        KxRtxOle::Utility::ErrorArgs e;
        e.number = 5;
        e.source = QStringLiteral("UiLanguage.Use");
        e.description = QCoreApplication::translate("UiLanguage", "Non è indicata nessuna lingua.");
        KxRtxOle::Utility::ErrorPush(e);
        return true;
    }
    Installed& state = installed();
    if (state.code == wanted)
        return false;
    // The old ones out first: the toolkit asks the last installed translator first.
    if (state.program)
        QCoreApplication::removeTranslator(state.program.get());
    if (state.toolkit)
        QCoreApplication::removeTranslator(state.toolkit.get());
    state.program.reset();
    state.toolkit.reset();
    state.code = wanted;
    const QString lower = wanted.toLower();
    // The toolkit's texts are written in English: English needs no catalogue of its own.
    if (lower != u"en") {
        state.toolkit = installedTranslator(QStringLiteral("qtbase_") + lower,
                                            QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    }
    if (QFile::exists(CatalogueOf(lower)))
        state.program = installedTranslator(CatalogueOf(lower), {});
    return false;
}

QString Current() {
    return installed().code;
}

}  // namespace UiLanguage
