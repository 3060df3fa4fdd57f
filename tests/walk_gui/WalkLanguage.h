// The walk's two languages: the program's own texts of each (its catalogue, the registry's texts,
// the demo's pages and the toolkit's buttons) and the checks that a window or a page shows none
// of the other language's.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QListWidget>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTranslator>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include "WalkHarness.h"

enum class Language { Italian, English };

// A text as the reader reads it: without the keyboard marks of buttons and the spacing around.
inline QString Reading(QString text) {
    text.remove(QRegularExpression(QStringLiteral("&(?=[^&\\s])")));
    return text.simplified();
}

// The texts of one language: whole texts, and those with placeholders as patterns.
class TextList {
public:
    void Add(const QString& text) {
        const QString read = Reading(text);
        if (read.isEmpty())
            return;
        static const QRegularExpression placeholder(QStringLiteral("%%|%[0-9]"));
        if (!read.contains(placeholder)) {
            whole_.insert(read);
            return;
        }
        QStringList parts;
        QString longest;
        for (const QString& part : read.split(placeholder)) {
            parts.append(QRegularExpression::escape(part));
            if (part.trimmed().size() > longest.size())
                longest = part.trimmed();
        }
        if (longest.size() >= kInsideMin && longest.contains(u' '))
            parts_.append(longest);
        patterns_.append(QRegularExpression(QStringLiteral("^") + parts.join(QStringLiteral(".*")) +
                                            QStringLiteral("$")));
    }
    // A text of the list that `shown` holds among others (a box's description after its number):
    // a whole text, or a pattern's longest fixed part, long enough to be words of the language;
    // empty when none is.
    QString Inside(const QString& shown) const {
        const QString read = Reading(shown);
        const auto words = [](const QString& text) {
            return text.size() >= kInsideMin && text.contains(u' ');
        };
        for (const QString& text : whole_) {
            if (words(text) && read.contains(text))
                return text;
        }
        for (const QString& part : parts_) {
            if (read.contains(part))
                return part;
        }
        return {};
    }
    bool Has(const QString& shown) const {
        const QString read = Reading(shown);
        if (whole_.contains(read))
            return true;
        return std::any_of(patterns_.begin(), patterns_.end(),
                           [&](const QRegularExpression& p) { return p.match(read).hasMatch(); });
    }

private:
    static constexpr qsizetype kInsideMin = 12;
    QSet<QString> whole_;
    QList<QRegularExpression> patterns_;
    QStringList parts_;
};

// The program's own texts in each language: its windows' catalogue (Italian as written, English
// as translated), the registry's texts of both languages, the text of the demo's pages of each
// language's folder and the toolkit's standard buttons.
struct ProgramTexts {
    TextList italian;
    TextList english;
    const TextList& Of(Language language) const {
        return language == Language::Italian ? italian : english;
    }
    const TextList& Other(Language language) const {
        return language == Language::Italian ? english : italian;
    }
};

inline void AddRegistryTexts(const QJsonValue& value, ProgramTexts& texts) {
    if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            AddRegistryTexts(item, texts);
        return;
    }
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    if (object.value(QStringLiteral("IT")).isString() &&
        object.value(QStringLiteral("EN")).isString()) {
        // A caption's shortcut follows its "%%".
        const auto caption = [](const QString& text) {
            return text.section(QStringLiteral("%%"), 0, 0);
        };
        texts.italian.Add(object.value(QStringLiteral("IT")).toString());
        texts.english.Add(object.value(QStringLiteral("EN")).toString());
        texts.italian.Add(caption(object.value(QStringLiteral("IT")).toString()));
        texts.english.Add(caption(object.value(QStringLiteral("EN")).toString()));
        return;
    }
    for (const QJsonValue& item : object)
        AddRegistryTexts(item, texts);
}

// The text between the tags of a page file, piece by piece.
inline void AddPageTexts(const QString& folder, TextList& list) {
    for (const QFileInfo& page :
         QDir(folder).entryInfoList({QStringLiteral("*.htm")}, QDir::Files)) {
        QFile file(page.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QString html = QString::fromLatin1(file.readAll());
        html.remove(QRegularExpression(QStringLiteral("<(style|script)[^>]*>.*?</\\1>"),
                                       QRegularExpression::DotMatchesEverythingOption));
        for (const QString& piece : html.split(QRegularExpression(QStringLiteral("<[^>]*>"))))
            list.Add(piece);
    }
}

inline const ProgramTexts& Texts() {
    static const ProgramTexts texts = [] {
        ProgramTexts t;
        QFile catalogue(QStringLiteral(QR_SOURCE_DIR "/client/app/translations/qrove_en.ts"));
        EXPECT_TRUE(catalogue.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&catalogue);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"source")
                t.italian.Add(xml.readElementText());
            else if (xml.name() == u"translation")
                t.english.Add(xml.readElementText());
        }
        // A catalogue read only in part would leave texts of either language unknown.
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        QFile registry(QStringLiteral(QR_SOURCE_DIR "/demo/registry/registry.json"));
        EXPECT_TRUE(registry.open(QIODevice::ReadOnly));
        const QJsonObject root = QJsonDocument::fromJson(registry.readAll()).object();
        AddRegistryTexts(root, t);
        AddPageTexts(QStringLiteral(QR_SOURCE_DIR "/demo/registry/pages/it"), t.italian);
        AddPageTexts(QStringLiteral(QR_SOURCE_DIR "/demo/registry/pages/en"), t.english);
        QTranslator toolkit;
        EXPECT_TRUE(toolkit.load(QStringLiteral("qtbase_it"),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        for (const char* button : {"OK", "Cancel", "&Yes", "&No", "Retry", "Abort", "Ignore",
                                   "Close", "Apply", "Save", "&OK", "&Cancel"}) {
            t.english.Add(QLatin1String(button));
            const QString italian = toolkit.translate("QPlatformTheme", button);
            if (!italian.isEmpty())
                t.italian.Add(italian);
        }
        return t;
    }();
    return texts;
}

// Whether `shown` belongs to the other language only.
inline bool Foreign(const QString& shown, Language language) {
    const QString read = Reading(shown);
    // Codes, numbers and names of no language.
    if (read.size() < 2 || !read.contains(QRegularExpression(QStringLiteral("[a-z]"))))
        return false;
    return Texts().Other(language).Has(read) && !Texts().Of(language).Has(read);
}

// Whether `shown` holds, among other words, a text of the other language only.
inline QString ForeignInside(const QString& shown, Language language) {
    const QString piece = Texts().Other(language).Inside(shown);
    return piece.isEmpty() || Texts().Of(language).Has(piece) ? QString() : piece;
}

// The texts `window` shows: its title, its labels (as read: without the places a long word may
// break), buttons, boxes, lists and the tips of its tools.
inline QStringList ShownTexts(QWidget& window) {
    // The caption joins the catalogue's title and the view's with " - ": each is read alone.
    QStringList shown{window.windowTitle()};
    shown.append(window.windowTitle().split(QStringLiteral(" - ")));
    const auto visible = [&](QWidget* w) { return w->isVisibleTo(&window); };
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (visible(label))
            shown.append(label->text().remove(QChar(0x200B)));
    }
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (visible(button))
            shown << button->text() << button->toolTip();
    }
    for (QGroupBox* box : window.findChildren<QGroupBox*>()) {
        if (visible(box))
            shown.append(box->title());
    }
    for (QTreeWidget* tree : window.findChildren<QTreeWidget*>()) {
        if (!visible(tree))
            continue;
        for (int c = 0; c < tree->columnCount(); ++c)
            shown.append(tree->headerItem()->text(c));
    }
    for (QListWidget* list : window.findChildren<QListWidget*>()) {
        for (int i = 0; visible(list) && i < list->count(); ++i)
            shown.append(list->item(i)->text());
    }
    for (QToolBar* bar : window.findChildren<QToolBar*>()) {
        for (QAction* action : bar->actions()) {
            if (visible(bar) && action->isVisible())
                shown.append(action->toolTip());
        }
    }
    return shown;
}

// Fails on each text of `window` in the other language, naming the step.
inline void ExpectLanguage(QWidget& window, Language language, const char* step) {
    for (const QString& text : ShownTexts(window))
        EXPECT_FALSE(Foreign(text, language)) << step << ": \"" << text.toStdString() << "\"";
}

// The same for the pieces of text of the page the main pane shows, its frames' too.
inline void ExpectPageLanguage(MainFrmView& main, Language language, const char* step) {
    const QStringList pieces =
        PageValue(main,
                  QStringLiteral("(function(){var out=[];function walk(d){if(!d||!d.body)return;"
                                 "var w=d.createTreeWalker(d.body,NodeFilter.SHOW_TEXT);"
                                 "while(w.nextNode()){var t=w.currentNode.textContent.trim();"
                                 "if(t)out.push(t);}"
                                 "for(var i=0;i<d.defaultView.frames.length;i++){"
                                 "try{walk(d.defaultView.frames[i].document);}catch(e){}}}"
                                 "walk(document);return out;})()"))
            .toStringList();
    EXPECT_FALSE(pieces.isEmpty()) << step;
    for (const QString& piece : pieces)
        EXPECT_FALSE(Foreign(piece, language)) << step << ": \"" << piece.toStdString() << "\"";
}

inline const char* Folder(Language language) {
    return language == Language::Italian ? "it" : "en";
}
