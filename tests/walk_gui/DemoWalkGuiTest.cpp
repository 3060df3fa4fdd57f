#include <gtest/gtest.h>

#include "PageStops.h"
#include "WalkHarness.h"
#include "platform/session/StemDef.h"
#include "platform/ui/widgets/MessageDialogWidgets.h"

namespace {

char kProgramName[] = "walk_gui_tests";
const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QRoveAppEnvironment(kProgramName));

// A reader at the demo of `run`, from the login to the exit, by clicks and keys only; each step
// checks what the reader sees and leaves its picture with `log`. The reader's keys, and the
// clicks that give a control the keyboard, come through the X server `x`: nothing else hands a
// window or a control the keyboard.
void Walk(const DemoRun& run, WalkLog& log, XServerInput& x) {
    QElapsedTimer clock;
    clock.start();
    QRoveProgram program(run.CommandLine());
    // The program shows its own boxes; one the walk did not ask for is a failure.
    KxRtxOle::Utility::SetMessageBoxHandler([](const QString& text, qint32, const QString&) {
        ADD_FAILURE() << "message box: " << text.toStdString();
        return 1;
    });

    // Log on as lettore: the dialog names the reader, who types the password.
    QString userShown;
    ASSERT_NO_FATAL_FAILURE(LogOnByKeyboard(program, &userShown));
    EXPECT_EQ(userShown, QStringLiteral("lettore"));
    MDIFrmView& frame = program.Frame();
    MainFrmView* mainWindow = program.MainWindow();
    MainFrmView& main = *mainWindow;
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));
    EXPECT_EQ(main.Pane().Title(), QStringLiteral("Catalogo dimostrativo"));
    EXPECT_TRUE(PageText(main).contains(QStringLiteral("Biblioteca dimostrativa")));
    // The first page's search is on the page: no toolbar button that would do nothing there.
    EXPECT_EQ(ToolButton(main, "QUERY"), nullptr);
    ASSERT_NE(ToolButton(main, "HELP"), nullptr);
    const QImage italianHelp = Face(*ToolButton(main, "HELP"));
    EXPECT_FALSE(italianHelp.isNull());
    log.Shot(frame, "home");

    // The search page from the first page's link; the program fills its field lists.
    ClickOnPage(main, QStringLiteral("a[href=\"DVQ:QUERY=SIMPLE\"]"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/query.htm")))
        << main.Pane().url().toString().toStdString() << " busy " << main.Pane().Busy();
    ASSERT_TRUE(Until([&] {
        return PageValue(main, "document.getElementsByName('FD02')[0].options.length").toInt() == 7;
    }));
    EXPECT_EQ(PageValue(main, "document.getElementsByName('FD01')[0].value").toString(), "TITOLO");
    EXPECT_EQ(PageValue(main, "document.getElementsByName('FD02')[0].value").toString(), "AUTORE");
    log.Shot(frame, "query");

    // A title word and an author, typed into their fields.
    ASSERT_NO_FATAL_FAILURE(TypeInto(main, "FV01", QStringLiteral("in")));
    ASSERT_NO_FATAL_FAILURE(TypeInto(main, "FV02", QStringLiteral("Calvino")));
    log.Shot(frame, "query-filled");

    // A title of more words than a search may seek is refused in plain words, and the reader
    // stays on the search page; the title typed before is typed back.
    {
        // The refusal is told in the program's own box, on the screen.
        InstallMessageBoxHandler();
        BoxAnswers tooLong;
        QString refusal;
        tooLong.Then([&](QWidget& shown) {
            refusal = BoxText(shown);
            log.Shot(frame, "query-row-too-long");
            PressBoxButton(shown, QDialogButtonBox::AcceptRole);
        });
        ASSERT_NO_FATAL_FAILURE(ClearField(main, "FV01"));
        QStringList words;
        for (int i = 0; i < 200; ++i)
            words.append(QStringLiteral("in"));
        ASSERT_NO_FATAL_FAILURE(TypeInto(main, "FV01", words.join(u' ')));
        ASSERT_NO_FATAL_FAILURE(Press(main, "QUERY"));
        ASSERT_TRUE(Until([&] { return tooLong.Done() && !refusal.isEmpty(); }))
            << KxRtxOle::Utility::LastErrorText().toStdString();
        EXPECT_TRUE(refusal.contains(
            QStringLiteral("Una riga della ricerca può contenere al massimo 100 parole")))
            << refusal.toStdString();
        EXPECT_TRUE(Shows(main, QStringLiteral("pages/it/query.htm")));
        ASSERT_NO_FATAL_FAILURE(ClearField(main, "FV01"));
        ASSERT_NO_FATAL_FAILURE(TypeInto(main, "FV01", QStringLiteral("in")));
        KxRtxOle::Utility::SetMessageBoxHandler([](const QString& text, qint32, const QString&) {
            ADD_FAILURE() << "message box: " << text.toStdString();
            return 1;
        });
    }

    // The search: the toolbar's Cerca runs it, and the list of its hits comes up.
    PaintClock paint;
    paint.Start(MainWindowParts::Of(main).BrowseList().Rows());
    ASSERT_NO_FATAL_FAILURE(Press(main, "QUERY"));
    ASSERT_TRUE(Until([&] { return RowsShown(main) && paint.Painted() >= 0; }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    log.Time("query", paint.Painted());
    const qint32 hits = Top(main)->Browse().Keys;
    EXPECT_GE(hits, 2);
    EXPECT_EQ(Panel(main, 2), QStringLiteral("Voci: %1 - Selezionate: 0").arg(hits));
    // The list shows the title keys of the list's numbers, which are the hits' record numbers:
    // the rows are not the hits' titles, their records are.
    log.Shot(frame, "hits");

    // Back to the search page, which comes back filled, and the same search twice more: the
    // search's time is the median of three.
    for (int again = 0; again < 2; ++again) {
        ASSERT_NO_FATAL_FAILURE(Back(main));
        ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/query.htm")));
        ASSERT_TRUE(Until([&] {
            return PageValue(main, "document.getElementsByName('FV02')[0].value").toString() ==
                   u"Calvino";
        }));
        paint.Start(MainWindowParts::Of(main).BrowseList().Rows());
        ASSERT_NO_FATAL_FAILURE(Press(main, "QUERY"));
        ASSERT_TRUE(Until([&] { return RowsShown(main) && paint.Painted() >= 0; }));
        log.Time("query", paint.Painted());
        EXPECT_EQ(Top(main)->Browse().Keys, hits);
    }

    // The first hit's record, from a click on its row.
    paint.Start(PagePicture(main), &main.Pane());
    ClickRow(main, RowText(main, 1));
    ASSERT_TRUE(RecordShown(main)) << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_TRUE(Until([&] { return paint.Painted() >= 0; }));
    log.Time("record", paint.Painted());
    log.Time("record loaded", paint.Loaded());
    qlcRecord* record = &Top(main)->Record();
    EXPECT_EQ(Panel(main, 2), QStringLiteral("Notizia 1 di %1").arg(record->Records));
    const QString firstPage = PageText(main);
    EXPECT_TRUE(firstPage.contains(QStringLiteral("Calvino"))) << firstPage.toStdString();
    // The reader's format: the areas as labelled rows, no coded data.
    EXPECT_TRUE(firstPage.contains(QStringLiteral("Titolo e responsabilità")))
        << firstPage.toStdString();
    EXPECT_TRUE(firstPage.contains(QStringLiteral("Pubblicazione"))) << firstPage.toStdString();
    for (const char* coded :
         {"Livello bibliografico", "Livello gerarchico", "Dati generali di elaborazione",
          "Codice di responsabilità", "Fonte della notizia"})
        EXPECT_FALSE(firstPage.contains(QString::fromUtf8(coded))) << coded;
    // A record without images offers no link to them.
    const QString imagesLink =
        QStringLiteral("document.querySelector('a[href=\"DVQ:IMAGELIST=0\"]') !== null");
    EXPECT_FALSE(PageValue(main, imagesLink).toBool());
    EXPECT_FALSE(firstPage.contains(QStringLiteral("Immagini"))) << firstPage.toStdString();
    log.Shot(frame, "record");

    // The next record, from the toolbar.
    const qint32 firstRecord = record->RecordNum;
    paint.Start(PagePicture(main), &main.Pane());
    ASSERT_NO_FATAL_FAILURE(Press(main, "NEXTREC"));
    ASSERT_TRUE(Until([&] { return record->RecordNum != firstRecord; }));
    ASSERT_TRUE(RecordShown(main));
    if (Until([&] { return paint.Painted() >= 0; }, 5000)) {
        log.Time("record", paint.Painted());
        log.Time("record loaded", paint.Loaded());
    }
    EXPECT_EQ(Panel(main, 2), QStringLiteral("Notizia 2 di %1").arg(record->Records));
    EXPECT_NE(PageText(main), firstPage);
    log.Shot(frame, "next-record");
    // Back and forth once more, for the record's time.
    for (const char* key : {"PREVREC", "NEXTREC"}) {
        const qint32 was = record->RecordNum;
        paint.Start(PagePicture(main), &main.Pane());
        ASSERT_NO_FATAL_FAILURE(Press(main, key));
        ASSERT_TRUE(Until([&] { return record->RecordNum != was; }));
        ASSERT_TRUE(RecordShown(main));
        if (Until([&] { return paint.Painted() >= 0; }, 5000)) {
            log.Time("record", paint.Painted());
            log.Time("record loaded", paint.Loaded());
        }
    }
    EXPECT_EQ(Panel(main, 2), QStringLiteral("Notizia 2 di %1").arg(record->Records));

    // The author's link: the list of the author's records, in a view above this one; its first
    // record opens from the list; and back twice.
    const qint32 level = qlcModule::StackLevel(main.Logic().Stack());
    const QString recordPage = record->RecordFile;
    const QString author =
        PageValue(main, QStringLiteral("(function(){for(const a of document.links)"
                                       "if(a.textContent.indexOf('Calvino')>=0)"
                                       "return a.getAttribute('href');return '';})()"))
            .toString();
    ASSERT_TRUE(author.startsWith(QStringLiteral("DVQ:LINK="))) << author.toStdString();
    ClickOnPage(main, QStringLiteral("a[href=\"%1\"]").arg(author));
    ASSERT_TRUE(Until([&] { return qlcModule::StackLevel(main.Logic().Stack()) > level; }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_TRUE(Until([&] { return RowsShown(main); }));
    EXPECT_GE(Top(main)->Browse().Keys, 2);
    log.Shot(frame, "author-records");
    ClickRow(main, RowText(main, 1));
    ASSERT_TRUE(RecordShown(main));
    EXPECT_NE(Top(main)->Record().RecordFile, recordPage);
    EXPECT_TRUE(Until([&] { return PageText(main).contains(QStringLiteral("Calvino")); }));
    log.Shot(frame, "linked-record");
    ASSERT_NO_FATAL_FAILURE(Back(main));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }));
    ASSERT_NO_FATAL_FAILURE(Back(main));
    ASSERT_TRUE(RecordShown(main));
    record = &Top(main)->Record();
    EXPECT_EQ(Panel(main, 2), QStringLiteral("Notizia 2 di %1").arg(record->Records));
    log.Shot(frame, "back-to-record");

    // The complete format, for librarians, one FORMAT press away: chosen in the format chooser
    // with its digit, it shows every field, the coded ones too.
    BoxAnswers boxes;
    QString chooserTitle;
    boxes.Then([&](QWidget& chooser) {
        chooserTitle = chooser.objectName();
        // The chooser takes the keyboard as it shows: the digit goes to it.
        ASSERT_TRUE(Until([&] { return QApplication::activeWindow() == &chooser; }))
            << FocusAt(main).toStdString();
        log.Shot(frame, "format-chooser");
        ASSERT_TRUE(x.Key("2"));
    });
    ASSERT_NO_FATAL_FAILURE(Press(main, "FORMAT"));
    ASSERT_TRUE(Until([&] { return boxes.Done() && record->Format == 2; }));
    EXPECT_EQ(chooserTitle, QStringLiteral("FormatFrm"));
    ASSERT_TRUE(RecordShown(main));
    ASSERT_TRUE(Until([&] {
        return PageText(main).contains(QStringLiteral("Livello gerarchico"));
    })) << PageText(main).toStdString();
    log.Shot(frame, "complete-format");

    // Selected: a click on the status bar's box.
    auto* box = main.findChild<QLabel*>(QStringLiteral("Panel3"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->property("picture").toInt(), MainFrmPort::kPictureUnchecked);
    ASSERT_NO_FATAL_FAILURE(ClickWhenShown(*box));
    ASSERT_TRUE(Until([&] { return record->Checked(); }));
    EXPECT_EQ(box->property("picture").toInt(), MainFrmPort::kPictureChecked);
    log.Shot(frame, "selected");

    // The availability of the record's copies beside it.
    ASSERT_NO_FATAL_FAILURE(Press(main, "OWNED"));
    const QString copies = QStringLiteral(
        "(function(){var f=window.frames['LOAN'];"
        "return f&&f.document&&f.document.body?f.document.body.innerText:'';})()");
    ASSERT_TRUE(Until([&] {
        return record->LoanVisible &&
               PageValue(main, copies).toString().contains(QStringLiteral("Inv."));
    })) << PageValue(main, copies).toString().toStdString();
    const QString availability = PageValue(main, copies).toString();
    EXPECT_TRUE(availability.contains(QStringLiteral("Disponibile")) ||
                availability.contains(QStringLiteral("In prestito")) ||
                availability.contains(QStringLiteral("Solo consultazione")))
        << availability.toStdString();
    log.Shot(frame, "availability");
    // A loan request on the first copy that can be lent, from its link: the server's answer in
    // a box, then the availability again.
    QString loanAnswer;
    boxes.Then([&](QWidget& shown) {
        loanAnswer = BoxText(shown);
        log.Shot(frame, "loan-answer");
        PressBoxButton(shown, QDialogButtonBox::AcceptRole);
    });
    ASSERT_NO_FATAL_FAILURE(ClickInFrame(main, "LOAN", QStringLiteral("a[href^=\"DVQ:LOANIC=\"]")));
    ASSERT_TRUE(Until([&] { return boxes.Done() && !loanAnswer.isEmpty(); }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_TRUE(
        loanAnswer.startsWith(QStringLiteral("Richiesta di prestito registrata per la copia")))
        << loanAnswer.toStdString();
    // The availability shown again says that the copy is requested.
    ASSERT_TRUE(Until([&] {
        return record->LoanVisible &&
               PageValue(main, copies).toString().contains(QStringLiteral("Richiesta in prestito"));
    })) << PageValue(main, copies).toString().toStdString();
    log.Shot(frame, "availability-requested");
    // Hidden again.
    ASSERT_NO_FATAL_FAILURE(Press(main, "OWNED"));
    ASSERT_TRUE(Until([&] { return !record->LoanVisible; }));

    // The first page again, from the record's HOME.
    ASSERT_NO_FATAL_FAILURE(Press(main, "CLOSEALL"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")))
        << main.Pane().url().toString().toStdString();

    // A search in another script: typed, run from the page's search button, then again after
    // BACK with Enter in the field. The field gives back what was typed, and the search finds
    // the same.
    // A search of one hit shows its record at once.
    const auto searchEnded = [&] {
        return Until([&] {
            if (Top(main)->Action == ActionNo::Record)
                return RecordShown(main);
            if (Top(main)->Action == ActionNo::BrowseInternal)
                return RowsShown(main);
            return main.Pane().url().toLocalFile().endsWith(
                       QStringLiteral("pages/it/qryres.htm")) &&
                   !main.Pane().Busy() &&
                   PageText(main).contains(QStringLiteral("Notizie trovate"));
        });
    };
    const auto searchHits = [&] {
        if (Top(main)->Action == ActionNo::Record)
            return 1;
        return Top(main)->Action == ActionNo::BrowseInternal ? Top(main)->Browse().Keys : 0;
    };
    ClickOnPage(main, QStringLiteral("a[href=\"DVQ:QUERY=SIMPLE\"]"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/query.htm")));
    ASSERT_TRUE(Until([&] {
        return PageValue(main, "document.getElementsByName('FD02')[0].options.length").toInt() == 7;
    }));
    const qint32 searchLevel = qlcModule::StackLevel(main.Logic().Stack());
    const QString russian = QStringLiteral("Достоевский");
    ASSERT_NO_FATAL_FAILURE(TypeInto(main, "FV02", russian));
    log.Shot(frame, "nonlatin-typed");
    ClickOnPage(main, QStringLiteral(".search-button"));
    ASSERT_TRUE(searchEnded()) << KxRtxOle::Utility::LastErrorText().toStdString();
    const qint32 russianHits = searchHits();
    if (russianHits == 0) {
        EXPECT_TRUE(Until([&] { return PageText(main).contains(russian); }))
            << PageText(main).toStdString();
    }
    log.Shot(frame, "nonlatin-searched");
    // BACK, down to the search page (a hit's record may lie over its list).
    while (qlcModule::StackLevel(main.Logic().Stack()) > searchLevel) {
        ASSERT_NO_FATAL_FAILURE(Back(main));
    }
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/query.htm")));
    ASSERT_TRUE(Until([&] {
        return PageValue(main, "document.getElementsByName('FV02')[0].value").toString() == russian;
    })) << PageValue(main, "document.getElementsByName('FV02')[0].value").toString().toStdString();
    EXPECT_EQ(qlcModule::StackLevel(main.Logic().Stack()), searchLevel);
    ASSERT_NO_FATAL_FAILURE(ClickInPageThroughX(main, x, QStringLiteral("input[name=FV02]")));
    ASSERT_TRUE(Until([&] {
        return PageValue(main, QStringLiteral("document.activeElement.name")).toString() ==
                   u"FV02" &&
               InPage(FocusAt(main));
    })) << FocusAt(main).toStdString();
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(searchEnded()) << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_EQ(searchHits(), russianHits);
    if (russianHits == 0) {
        EXPECT_TRUE(Until([&] { return PageText(main).contains(russian); }));
    }
    log.Shot(frame, "nonlatin-searched-again");

    // The subject search: the field's browse button opens the subjects, two keys checked come
    // back into the field by CAPTURE, and the search finds their records.
    while (qlcModule::StackLevel(main.Logic().Stack()) > searchLevel) {
        ASSERT_NO_FATAL_FAILURE(Back(main));
    }
    ASSERT_NO_FATAL_FAILURE(Press(main, "CLOSEALL"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));
    ClickOnPage(main, QStringLiteral("a[href=\"DVQ:QUERY=SUBJECT\"]"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/subject.htm")));
    ASSERT_TRUE(Until([&] { return SubjectPageReady(main); }));
    const qint32 subjectLevel = qlcModule::StackLevel(main.Logic().Stack());
    ClickOnPage(main, QStringLiteral(".kxcombo-browse"));
    ASSERT_TRUE(Until([&] {
        return Top(main)->Action == ActionNo::Browse && RowsShown(main) &&
               Top(main)->Browse().KeyList.Count() > 5;
    })) << KxRtxOle::Utility::LastErrorText().toStdString();
    ClickRow(main, RowBox(main, 2));
    ClickRow(main, RowBox(main, 3));
    ASSERT_EQ(Top(main)->Browse().SelectedItems, 2);
    log.Shot(frame, "subjects-checked");
    ASSERT_NO_FATAL_FAILURE(Press(main, "CAPTURE"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/subject.htm")));
    QString captured;
    ASSERT_TRUE(Until([&] {
        captured = PageValue(main, "document.getElementById('KXCB01').Text").toString();
        return captured.contains(QStringLiteral(" || "));
    }));
    log.Shot(frame, "subjects-captured");
    ClickOnPage(main, QStringLiteral(".search-button"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    {
        qint32 at = subjectLevel;
        const qcliStack* search = qlcModule::StackGet(main.Logic().Stack(), at);
        ASSERT_NE(search, nullptr);
        QFile kept(search->QueryBackFile);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        QueryBackFileData ran;
        ASSERT_FALSE(QueryBackFile::Parse(kept.readAll(), ran));
        ASSERT_GE(ran.Records.size(), 3u);
        EXPECT_EQ(KxRtxOle::Utility::TextToNul(ran.Records[1].Value) + QStringLiteral(" || ") +
                      KxRtxOle::Utility::TextToNul(ran.Records[2].Value),
                  captured);
        EXPECT_EQ(ran.HitCount, Top(main)->Browse().Keys);
    }
    log.Shot(frame, "subjects-searched");

    // BACK to the search page: the captured keys come back into the field.
    ASSERT_NO_FATAL_FAILURE(Back(main));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/subject.htm")));
    ASSERT_TRUE(Until([&] {
        return !main.Logic().QueryRestorePending &&
               PageValue(main, "document.getElementById('KXCB01').Text").toString() == captured;
    })) << PageValue(main, "document.getElementById('KXCB01').Text").toString().toStdString();
    log.Shot(frame, "subjects-back");

    // A subject from the field's menu is the whole subject: "Roma" finds the records on Rome
    // (its subdivisions too), not every "Romanzo".
    ClickOnPage(main, QStringLiteral(".kxcombo-drop"));
    ASSERT_TRUE(Until(
        [&] { return PageValue(main, "!!document.querySelector('.kxcombo-menu')").toBool(); }));
    ClickOnPage(main, QStringLiteral(".kxcombo-item[data-index=\"3\"]"));
    ASSERT_TRUE(Until([&] {
        return PageValue(main, "document.getElementById('KXCB01').Text").toString() == u"Roma";
    }));
    ClickOnPage(main, QStringLiteral(".search-button"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_EQ(Top(main)->Browse().Keys, 3);
    log.Shot(frame, "subject-chosen-whole");

    // The first page's tips pane, and its toolbar's HELP: the help page. (The first page from
    // a hit's record and its HOME.)
    ClickRow(main, RowText(main, 1));
    ASSERT_TRUE(RecordShown(main)) << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_NO_FATAL_FAILURE(Press(main, "CLOSEALL"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));
    ASSERT_TRUE(Until([&] {
        return main.Tips().isVisible() && main.Tips().width() >= main.width() / 5 &&
               main.Tips().url().toLocalFile().endsWith(QStringLiteral("pages/it/tips.htm"));
    }));
    QToolButton* tipsHelp = nullptr;
    for (QAction* action : main.TipsToolbar().actions()) {
        if (action->objectName() == u"HELP")
            tipsHelp = qobject_cast<QToolButton*>(main.TipsToolbar().widgetForAction(action));
    }
    ASSERT_NE(tipsHelp, nullptr);
    log.Shot(frame, "tips");
    ASSERT_NO_FATAL_FAILURE(ClickWhenShown(*tipsHelp));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/help.htm")))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    log.Shot(frame, "tips-help");
    ASSERT_NO_FATAL_FAILURE(Press(main, "CLOSEALL"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));

    // The titles, whole, from a key typed into the list's box: the leading article does not
    // file, so "I promessi sposi" stands under P. A few pages down and up again.
    ClickOnPage(main, QStringLiteral("a[href=\"DVQ:BROWSE=WHOLETITLES\"]"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }));
    QLineEdit* keyBox = &MainWindowParts::Of(main).BrowseList().InputBox().Edit();
    ASSERT_TRUE(Until([&] { return keyBox->isVisible(); }));
    // A click into the box, and the keys, through the program's input filter, as a keyboard's.
    ASSERT_TRUE(ClickThroughX(x, *keyBox)) << FocusAt(main).toStdString();
    ASSERT_TRUE(x.Type(QStringLiteral("prx")));
    EXPECT_TRUE(Until([&] { return keyBox->text() == u"prx"; })) << keyBox->text().toStdString();
    ASSERT_TRUE(x.Key("BackSpace"));
    ASSERT_TRUE(x.Type(QStringLiteral("omessi")));
    EXPECT_TRUE(Until([&] { return keyBox->text() == u"promessi"; }))
        << keyBox->text().toStdString();
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(Until([&] {
        qlcBrowse& list = Top(main)->Browse();
        return list.CurrRow > 0 &&
               RowLine(main, list.CurrRow).startsWith(QStringLiteral("I promessi sposi"));
    })) << RowLine(main, Top(main)->Browse().CurrRow).toStdString();
    log.Shot(frame, "titles-from-key");
    // The title's one record, which has images: its page links to them. Back to the titles.
    ClickRow(main, RowText(main, Top(main)->Browse().CurrRow));
    ASSERT_TRUE(RecordShown(main)) << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_TRUE(Until([&] { return PageValue(main, imagesLink).toBool(); }))
        << PageText(main).toStdString();
    EXPECT_TRUE(PageText(main).contains(QStringLiteral("Immagini")));
    log.Shot(frame, "record-with-images");
    ASSERT_NO_FATAL_FAILURE(Back(main));
    ASSERT_TRUE(Until([&] {
        qlcBrowse& list = Top(main)->Browse();
        return RowsShown(main) && list.CurrRow > 0 &&
               RowLine(main, list.CurrRow).startsWith(QStringLiteral("I promessi sposi"));
    }));
    // The rows, reached by Tab.
    RowPicView& rows = MainWindowParts::Of(main).BrowseList().Rows();
    ASSERT_TRUE(TabToWidget(main, x, rows)) << FocusAt(main).toStdString();
    const auto keyAt = [&](qint32 item) {
        const qlcBrowse& list = Top(main)->Browse();
        return item >= 1 && item <= list.KeyList.Count() ? (*list.KeyList.Item(item))->KeyNo : 0;
    };
    // A key of more words than a search may seek, typed into the list's box where the stem seeks
    // word by word (the demo's seeks one key; a site may set it so), is refused in the program's
    // own box in plain words: the list stays where it stood, the words still in the box. The
    // page down below empties it.
    {
        KxRegSvr::StemDef& stem = **(*program.Registry().Databases().Item(QStringLiteral("DEMO")))
                                        ->Stems.Item(QStringLiteral("KEY"));
        stem.WordSearch = 1;
        InstallMessageBoxHandler();
        QString refusal;
        boxes.Then([&](QWidget& shown) {
            refusal = BoxText(shown);
            log.Shot(frame, "list-key-too-long");
            PressBoxButton(shown, QDialogButtonBox::AcceptRole);
        });
        const qint32 level = qlcModule::StackLevel(main.Logic().Stack());
        const qint32 row = Top(main)->Browse().CurrRow;
        const QString line = RowLine(main, row);
        const QString words = QStringList(101, QStringLiteral("in")).join(u' ');
        ASSERT_TRUE(x.Type(words));
        EXPECT_TRUE(Until([&] { return keyBox->text() == words; })) << keyBox->text().toStdString();
        ASSERT_TRUE(x.Key("Return"));
        ASSERT_TRUE(Until([&] { return boxes.Done() && !refusal.isEmpty(); }))
            << KxRtxOle::Utility::LastErrorText().toStdString();
        EXPECT_TRUE(refusal.contains(
            QStringLiteral("Una riga della ricerca può contenere al massimo 100 parole")))
            << refusal.toStdString();
        EXPECT_EQ(qlcModule::StackLevel(main.Logic().Stack()), level);
        EXPECT_TRUE(RowsShown(main));
        EXPECT_EQ(Top(main)->Browse().CurrRow, row);
        EXPECT_EQ(RowLine(main, row), line);
        EXPECT_EQ(keyBox->text(), words);
        stem.WordSearch = 0;
        KxRtxOle::Utility::SetMessageBoxHandler([](const QString& text, qint32, const QString&) {
            ADD_FAILURE() << "message box: " << text.toStdString();
            return 1;
        });
    }
    // The box gone, the keyboard is back on the rows, where the reader was.
    ASSERT_TRUE(Until([&] { return QApplication::focusWidget() == &rows; }))
        << FocusAt(main).toStdString();
    for (const Qt::Key key : {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp,
                              Qt::Key_PageUp, Qt::Key_PageUp}) {
        const QString top = RowLine(main, 1);
        const qint32 last = keyAt(Top(main)->Browse().KeyList.Count());
        // Titles under P lie near the list's end: a page down there moves no further.
        const bool edge =
            key == Qt::Key_PageDown ? Top(main)->Browse().IsBottom : Top(main)->Browse().IsTop;
        paint.Start(rows);
        // The rows answer the key as it comes: once it has come, the page shown is the key's.
        KeyArrival arrival(key);
        ASSERT_TRUE(x.Key(key == Qt::Key_PageDown ? "Next" : "Prior"));
        ASSERT_TRUE(Until([&] { return arrival.Arrived(); })) << FocusAt(main).toStdString();
        if (Until([&] { return paint.Painted() >= 0; }, 2000))
            log.Time("browse page", paint.Painted());
        if (!edge) {
            EXPECT_TRUE(Until([&] { return RowLine(main, 1) != top; }));
            // One page a key: the last key of the page before is the first of the new one.
            if (key == Qt::Key_PageDown) {
                EXPECT_EQ(keyAt(1), last);
            }
        }
    }

    // Two keys checked.
    ClickRow(main, RowBox(main, 2));
    ClickRow(main, RowBox(main, 3));
    const qint32 titles = Top(main)->Browse().Keys;
    EXPECT_EQ(Panel(main, 2), QStringLiteral("Voci: %1 - Selezionate: 2").arg(titles));
    log.Shot(frame, "titles-checked");
    // Their records together, from the toolbar's OR: the list of both titles' records comes up
    // above the titles, and BACK returns to them.
    const qint32 titlesLevel = qlcModule::StackLevel(main.Logic().Stack());
    ASSERT_NO_FATAL_FAILURE(Press(main, "OR"));
    ASSERT_TRUE(Until([&] {
        return qlcModule::StackLevel(main.Logic().Stack()) > titlesLevel && RowsShown(main);
    })) << KxRtxOle::Utility::LastErrorText().toStdString();
    const qint32 together = Top(main)->Browse().Keys;
    EXPECT_GE(together, 2);
    EXPECT_EQ(Panel(main, 2), QStringLiteral("Voci: %1 - Selezionate: 0").arg(together));
    log.Shot(frame, "titles-records");
    ASSERT_NO_FATAL_FAILURE(Back(main));
    ASSERT_TRUE(Until([&] {
        return qlcModule::StackLevel(main.Logic().Stack()) == titlesLevel && RowsShown(main);
    }));
    EXPECT_EQ(Top(main)->Browse().Keys, titles);
    // Words typed into the list's box, where the stem seeks word by word (a site may set it so),
    // each cut short with "*": every title that begins with a word is checked, at a remote site
    // as from the files. No record has all three titles, which the list of their records says.
    {
        KxRegSvr::StemDef& stem = **(*program.Registry().Databases().Item(QStringLiteral("DEMO")))
                                        ->Stems.Item(QStringLiteral("KEY"));
        stem.WordSearch = 1;
        QString empty;
        boxes.Then([&](QWidget& shown) {
            empty = BoxText(shown);
            PressBoxButton(shown, QDialogButtonBox::AcceptRole);
        });
        ASSERT_TRUE(ClickThroughX(x, *keyBox)) << FocusAt(main).toStdString();
        ASSERT_TRUE(x.KeyWith("Control_L", "a"));
        ASSERT_TRUE(x.Type(QStringLiteral("all* promessi*")));
        EXPECT_TRUE(Until([&] { return keyBox->text() == u"all* promessi*"; }))
            << keyBox->text().toStdString();
        ASSERT_TRUE(x.Key("Return"));
        ASSERT_TRUE(Until([&] { return boxes.Done() && !empty.isEmpty(); }))
            << KxRtxOle::Utility::LastErrorText().toStdString();
        stem.WordSearch = 0;
        EXPECT_EQ(empty, QStringLiteral("L'elenco è vuoto."));
        EXPECT_EQ(qlcModule::StackLevel(main.Logic().Stack()), titlesLevel);
        // The two titles beginning with "all" and "I promessi sposi".
        ASSERT_TRUE(Until([&] { return RowsShown(main); }));
        EXPECT_EQ(Top(main)->Browse().SelectedItems, 3);
        EXPECT_EQ(Panel(main, 2), QStringLiteral("Voci: %1 - Selezionate: 3").arg(titles));
        // The list brought to the first of them, where the reader sees them checked.
        ASSERT_TRUE(ClickThroughX(x, *keyBox)) << FocusAt(main).toStdString();
        ASSERT_TRUE(x.Type(QStringLiteral("all")));
        ASSERT_TRUE(x.Key("Return"));
        ASSERT_TRUE(Until([&] {
            const qlcBrowse& list = Top(main)->Browse();
            return list.CurrRow > 0 && RowLine(main, list.CurrRow).startsWith(u"All") &&
                   list.Checked((*list.KeyList.Item(list.CurrRow))->KeyNo);
        })) << RowLine(main, Top(main)->Browse().CurrRow).toStdString();
        log.Shot(frame, "titles-by-words");
    }
    // English, from the first page: the confirmation, then pages and buttons in English.
    ASSERT_NO_FATAL_FAILURE(Back(main));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")))
        << main.Pane().url().toString().toStdString();
    QString confirmation;
    boxes.Then([&](QWidget& shown) {
        confirmation = BoxText(shown);
        log.Shot(frame, "language-set");
        PressBoxButton(shown, QDialogButtonBox::AcceptRole);
    });
    ClickOnPage(main, QStringLiteral("a[href=\"DVQ:LANG=EN\"]"));
    ASSERT_TRUE(Until([&] { return boxes.Done() && !confirmation.isEmpty(); }));
    EXPECT_EQ(confirmation, QStringLiteral("Language set: EN"));
    // The first page again, in English.
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/en/home.htm")));
    ClickOnPage(main, QStringLiteral("a[href=\"DVQ:QUERY=SIMPLE\"]"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/en/query.htm")));
    EXPECT_EQ(main.Pane().Title(), QStringLiteral("Search"));
    ASSERT_TRUE(Until([&] {
        return PageValue(main, "document.getElementsByName('FD02')[0].options.length").toInt() == 7;
    }));
    EXPECT_EQ(PageValue(main, "document.getElementsByName('FD02')[0].options[1].text").toString(),
              "Author");
    log.Shot(frame, "english-search");

    // Left alone past the reader's idle limit: the first page again, for the next reader in the
    // session's own language.
    ASSERT_TRUE(WaitOutIdleLimit(main, program.Registry(), [&] {
        return main.Pane().url().toLocalFile().endsWith(QStringLiteral("pages/it/home.htm"));
    }));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));
    EXPECT_EQ(program.Registry().User().LanguageCode, QStringLiteral("IT"));
    // The menu's large buttons carry their captions: "Aiuto" again.
    ASSERT_NE(ToolButton(main, "HELP"), nullptr);
    EXPECT_EQ(Face(*ToolButton(main, "HELP")), italianHelp);
    log.Shot(frame, "idle-home");

    // Leaving: Quit asks for the exit password; a wrong one is refused with a message, the right
    // one ends the program.
    ClickOnPage(main, QStringLiteral("a[href=\"DVQ:QUERY=SIMPLE\"]"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/query.htm")));
    QString refusal;
    const auto typePassword = [&](const QString& password, const char* step) {
        return [&, password, step](QWidget& asked) {
            TypePasswordAndEnter(asked, password, [&] { log.Shot(frame, step); });
        };
    };
    boxes.Then(typePassword(QStringLiteral("sbagliata"), "exit-wrong-password"));
    boxes.Then([&](QWidget& shown) {
        refusal = BoxText(shown);
        log.Shot(frame, "exit-refused");
        PressBoxButton(shown, QDialogButtonBox::AcceptRole);
    });
    ASSERT_NO_FATAL_FAILURE(Press(main, "QUIT"));
    ASSERT_TRUE(Until([&] { return boxes.Done() && !refusal.isEmpty(); }));
    EXPECT_FALSE(refusal.isEmpty());
    EXPECT_TRUE(program.Registry().LoggedOn());
    EXPECT_TRUE(frame.isVisible());
    boxes.Then(typePassword(QStringLiteral("esci"), "exit-right-password"));
    ASSERT_NO_FATAL_FAILURE(Press(main, "QUIT"));
    ASSERT_TRUE(Until([&] { return boxes.Done() && !program.Registry().LoggedOn(); }));
    EXPECT_FALSE(frame.isVisible());

    log.Print({"query", "record", "record loaded", "browse page"});
    std::printf("Walk: %lld ms\n", static_cast<long long>(clock.elapsed()));
    KxRtxOle::Utility::SetMessageBoxHandler({});
}

}  // namespace

// The walk over the demo's own files.
TEST(DemoWalkGuiTest, AReaderWalksThroughTheDemo) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    XServerInput x;
    if (!x.Available())
        GTEST_SKIP() << "no X server to type through";
    DemoRun run;
    ASSERT_TRUE(run.ready);
    WalkLog log(WalkFolder());
    Walk(run, log, x);
}

// The same walk at a workstation of a remote site: the catalogue, the searches, the pages and
// the record templates all come from the retrieval server, started here over the demo's files.
TEST(DemoWalkGuiTest, AReaderWalksThroughARemoteCatalogue) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    XServerInput x;
    if (!x.Available())
        GTEST_SKIP() << "no X server to type through";
    QTemporaryDir serverDir;
    QDir data(QStringLiteral(QR_DEMO_CATALOG_DIR));
    data.cdUp();
    data.cdUp();
    KxRtxOle::IniStore serverIni(serverDir.filePath(QStringLiteral("server.ini")));
    ASSERT_FALSE(serverIni.SetValue(
        QStringLiteral("QREGISTRY"), QStringLiteral("File"),
        QStringLiteral("lettore,lettore<@>" QR_SOURCE_DIR "/demo/registry/registry.json")));
    ASSERT_FALSE(
        serverIni.SetValue(QStringLiteral("QREGISTRY"), QStringLiteral("DataDir"), data.path()));
    QrServeProcess server;
    QString error;
    ASSERT_TRUE(
        server.Start({QStringLiteral("--ini"), serverDir.filePath(QStringLiteral("server.ini")),
                      QStringLiteral("--files"), QStringLiteral(QR_SOURCE_DIR "/demo/registry")},
                     error))
        << error.toStdString();
    DemoRun run(server.Port());
    ASSERT_TRUE(run.ready);
    WalkLog log(WalkFolder() + QStringLiteral("-remote"));
    Walk(run, log, x);
    // Every request the walk made was answered, but the search whose title was too long (the
    // list's key of too many words is refused before any request).
    const QString serverLog = QString::fromUtf8(server.ErrorOutput());
    const QStringList failed = serverLog.split(u'\n').filter(QStringLiteral("failed"));
    ASSERT_EQ(failed.size(), 1) << serverLog.toStdString();
    EXPECT_TRUE(failed.front().contains(QStringLiteral("error 20042"))) << serverLog.toStdString();
    EXPECT_TRUE(serverLog.contains(QStringLiteral("connected"))) << serverLog.toStdString();
}
