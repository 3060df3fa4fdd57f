// A reader at a terminal whose display has no window manager, from the login dialog on, with the
// X server's keys and mouse only, types as soon as a key of theirs has asked for a page, without
// waiting for it: from a record shown beside its copies (their loan and request links in a frame
// of their own), Alt+Home and at once Tab to the first page's search box, a word and Enter; from
// the record, F1 and at once Esc. Round after round the keys typed while the page comes reach it in
// order, the program's keys among them: the search that runs is the word's and finds its records,
// and the help goes as it came, the record shown again.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QUrl>
#include <QWebEngineView>

#include "KeyboardLogon.h"
#include "KeyboardWalk.h"
#include "XServerInput.h"
#include "platform/ui/widgets/MessageDialogWidgets.h"

namespace {

// The program's QApplication is the one DemoWalkGuiTest.cpp sets up for the whole test program.

const QString kHomeWord = QStringLiteral("calvino");

// How many rounds a run walks; QR_HOME_TYPING_ROUNDS gives more, to count losses over many.
int HomeRounds() {
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("QR_HOME_TYPING_ROUNDS", &ok);
    return ok && asked > 0 ? asked : 4;
}

// The text of the copies' frame of the page the main pane shows; "" without one.
QString HomeCopiesText(MainFrmView& main) {
    return PageValue(main, QStringLiteral("(function(){var f=window.frames['LOAN'];"
                                          "return f&&f.document&&f.document.body?"
                                          "f.document.body.innerText:'';})()"))
        .toString();
}

// The record view on top, its copies shown beside it with their links.
bool HomeCopiesShown(MainFrmView& main) {
    return Until([&] {
        qcliStack* top = Top(main);
        return top != nullptr && top->Action == ActionNo::Record && top->Record().LoanVisible &&
               !main.Pane().Busy() && main.Pane().url().toLocalFile() == top->Record().FrameFile &&
               HomeCopiesText(main).contains(QStringLiteral("Inv.")) &&
               PageValue(main, QStringLiteral("(function(){var f=window.frames['LOAN'];"
                                              "return !!(f&&f.document.querySelector("
                                              "'a[href^=\"DVQ:LOAN\"]'));})()"))
                   .toBool();
    });
}

// The words of the search that gave the list on top, as its search page kept them: the values
// of its rows; empty when no search page lies below the list.
QStringList HomeSearchedWords(MainFrmView& main) {
    qint32 level = qlcModule::StackLevel(main.Logic().Stack());
    for (--level; level >= 1; --level) {
        qint32 at = level;
        const qcliStack* frame = qlcModule::StackGet(main.Logic().Stack(), at);
        if (frame == nullptr || frame->Action != ActionNo::Query)
            continue;
        QFile kept(frame->QueryBackFile);
        QueryBackFileData ran;
        if (!kept.open(QIODevice::ReadOnly) || QueryBackFile::Parse(kept.readAll(), ran))
            return {};
        QStringList words;
        for (size_t row = 1; row < ran.Records.size(); ++row) {
            const QString value = KxRtxOle::Utility::TextToNul(ran.Records[row].Value).trimmed();
            if (!value.isEmpty())
                words.append(value);
        }
        return words;
    }
    return {};
}

// What a road ended with: the list of the word's search, or what the reader saw instead.
struct HomeRoundEnd {
    bool searched = false;
    QString seen;
};

HomeRoundEnd HomeAwaitSearch(MainFrmView& main) {
    HomeRoundEnd end;
    QWidget* box = nullptr;
    const bool came = Until(
        [&] {
            box = QApplication::activeModalWidget();
            return box != nullptr || (RowsShown(main) && !HomeSearchedWords(main).isEmpty());
        },
        30000);
    if (box != nullptr) {
        end.seen = QStringLiteral("a box: ") + BoxText(*box);
        if (auto* dialog = qobject_cast<QDialog*>(box))
            dialog->reject();
        return end;
    }
    if (!came) {
        end.seen = QStringLiteral("no search; the page %1 holds \"%2\"; %3")
                       .arg(main.Pane().url().toString(), PageField(main, "QUICK"),
                            QString::fromStdString(KeyboardAt(main)));
        return end;
    }
    const QStringList words = HomeSearchedWords(main);
    end.searched = !words.isEmpty() && std::all_of(words.cbegin(), words.cend(), [](const auto& w) {
        return w.compare(kHomeWord, Qt::CaseInsensitive) == 0;
    });
    if (!end.searched)
        end.seen = QStringLiteral("a search for \"%1\"").arg(words.join(QStringLiteral("\", \"")));
    return end;
}

// After a road that lost keys, back to the word's list as a reader gets there: the first page
// by its toolbar button, its box emptied and the word typed, Enter.
void HomeBackToTheList(MainFrmView& main, XServerInput& x) {
    while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        dialog->reject();
    if (!Shows(main, QStringLiteral("pages/it/home.htm"), 2000)) {
        ASSERT_NO_FATAL_FAILURE(ClickTool(main, x, "CLOSEALL"));
        ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));
    }
    ASSERT_NO_FATAL_FAILURE(ClickInPageThroughX(main, x, QStringLiteral("#QUICK")));
    ASSERT_TRUE(Until([&] { return PageFocus(main).endsWith(u"INPUT QUICK"); }))
        << KeyboardAt(main);
    ASSERT_TRUE(x.KeyWith("Control_L", "a"));
    ASSERT_TRUE(x.Type(kHomeWord));
    ASSERT_TRUE(Until([&] { return PageField(main, "QUICK") == kHomeWord; })) << KeyboardAt(main);
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }, 30000)) << KeyboardAt(main);
}

// On the first page, from where the keyboard is: the Tabs to the page's box, each waited for as
// a reader who waits for the page finds them, the word and Enter, up to the word's search.
// `typed` gets those keys, for a reader who types them without waiting.
void HomeTabToTheBoxAndSearch(MainFrmView& main, XServerInput& x, QStringList& typed) {
    typed.clear();
    for (QString focus = FocusAt(main); !(InPage(focus) && focus.endsWith(u"INPUT QUICK"));) {
        ASSERT_LT(typed.size(), 20) << "no Tab reaches the first page's box; " << KeyboardAt(main);
        focus = PressAndWait(main, x, "Tab", false, focus);
        typed.append(QStringLiteral("Tab"));
    }
    ASSERT_TRUE(x.Type(kHomeWord));
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(HomeAwaitSearch(main).searched);
    typed = KeysOf(typed, kHomeWord) + QStringList{QStringLiteral("Return")};
}

}  // namespace

TEST(HomeTypingWalkGuiTest, KeysTypedAsTheFirstPageComesFromARecordWithCopiesRunTheirSearch) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    XServerInput x;
    if (!x.Available())
        GTEST_SKIP() << "no X server to type through";
    DemoRun run;
    ASSERT_TRUE(run.ready);
    WalkLog log(WalkFolder() + QStringLiteral("-home-typing"));
    // The boxes are the program's own, on the screen: one that comes is seen and counted.
    InstallMessageBoxHandler();
    QRoveProgram program(run.CommandLine());
    ASSERT_NO_FATAL_FAILURE(LogOnToHome(program));
    MainFrmView& main = *program.MainWindow();
    MDIFrmView& frame = program.Frame();

    // The Tabs from where Alt+Home leaves the keyboard to the first page's box, as a reader who
    // waits for the page finds them.
    ASSERT_NO_FATAL_FAILURE(HomeBackToTheList(main, x));
    ASSERT_NO_FATAL_FAILURE(ClickTool(main, x, "OPEN"));
    ASSERT_TRUE(RecordShown(main)) << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_NO_FATAL_FAILURE(ClickTool(main, x, "OWNED"));
    ASSERT_TRUE(HomeCopiesShown(main)) << HomeCopiesText(main).toStdString();
    ASSERT_TRUE(x.KeyWith("Alt_L", "Home"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));
    QStringList typed;
    ASSERT_NO_FATAL_FAILURE(HomeTabToTheBoxAndSearch(main, x, typed));
    ASSERT_GE(typed.count(QStringLiteral("Tab")), 1);
    // Each road from where it starts: a record opened from the word's list and shown beside its
    // copies (the demo's lists have no Home button, and so no Alt+Home: what the reader types
    // there goes to the list); the keys at once, ten a second; where the keys should have led.
    enum class From { List, RecordWithCopies };
    const struct {
        const char* name;
        From from;
        QStringList keys;
        // The help closed by Esc brings the record back; the others run the word's search.
        bool backToTheRecord;
    } roads[] = {
        {"help-from-the-record-and-esc",
         From::RecordWithCopies,
         {QStringLiteral("F1"), QStringLiteral("Escape")},
         true},
        {"home-from-the-record", From::RecordWithCopies,
         QStringList{QStringLiteral("Alt_L+Home")} + typed, false},
    };
    const int rounds = HomeRounds();
    QStringList lost;
    int walked = 0;
    for (int round = 1; round <= rounds; ++round) {
        for (const auto& road : roads) {
            SCOPED_TRACE(QStringLiteral("round %1, %2").arg(round).arg(road.name).toStdString());
            ASSERT_TRUE(RowsShown(main));
            if (road.from == From::RecordWithCopies) {
                ASSERT_NO_FATAL_FAILURE(ClickTool(main, x, "OPEN"));
                ASSERT_TRUE(RecordShown(main)) << KxRtxOle::Utility::LastErrorText().toStdString();
                ASSERT_NO_FATAL_FAILURE(ClickTool(main, x, "OWNED"));
                ASSERT_TRUE(HomeCopiesShown(main)) << HomeCopiesText(main).toStdString();
                if (round == 1)
                    log.Shot(frame, (std::string(road.name) + "-start").c_str());
            }
            // The first page coming between the keys: the word's list after it is a new one,
            // not the list the keys started on (which holds the same word's hits).
            bool homeCame = false;
            const QMetaObject::Connection home =
                QObject::connect(&main.Pane(), &QWebEngineView::urlChanged, [&](const QUrl& url) {
                    if (url.toLocalFile().endsWith(QStringLiteral("pages/it/home.htm")))
                        homeCame = true;
                });
            // The keys, whatever the program does meanwhile.
            ReaderHands hands(x, road.keys);
            ASSERT_TRUE(Until([&] { return hands.Done(); }));
            ASSERT_FALSE(hands.Failed());
            ++walked;
            HomeRoundEnd end;
            if (road.backToTheRecord) {
                end.searched = HomeCopiesShown(main);
                if (!end.searched)
                    end.seen = QStringLiteral("the view %1 on %2; %3")
                                   .arg(Top(main) != nullptr ? Top(main)->Action : -1)
                                   .arg(main.Pane().url().toString(),
                                        QString::fromStdString(KeyboardAt(main)));
            } else if (!Until([&] { return homeCame; }, 30000)) {
                end.seen = QStringLiteral("no first page; %1")
                               .arg(QString::fromStdString(KeyboardAt(main)));
            } else {
                end = HomeAwaitSearch(main);
            }
            QObject::disconnect(home);
            const std::string shot = QStringLiteral("%1-%2-%3")
                                         .arg(road.name)
                                         .arg(round)
                                         .arg(end.searched ? u"done" : u"lost")
                                         .toStdString();
            if (round == 1 || !end.searched)
                log.Shot(frame, shot.c_str());
            if (!end.searched)
                lost.append(
                    QStringLiteral("%1, round %2: %3").arg(road.name).arg(round).arg(end.seen));
            if (road.backToTheRecord && end.searched) {
                // Back to the list.
                const qint32 level = qlcModule::StackLevel(main.Logic().Stack());
                ASSERT_NO_FATAL_FAILURE(ClickTool(main, x, "BACK"));
                ASSERT_TRUE(Until([&] {
                    return qlcModule::StackLevel(main.Logic().Stack()) < level && RowsShown(main);
                }));
                continue;
            }
            if (!end.searched) {
                ASSERT_NO_FATAL_FAILURE(HomeBackToTheList(main, x));
                continue;
            }
            EXPECT_GE(Top(main)->Browse().Keys, 2);
        }
    }
    std::printf("The keys at once as a page comes: %lld of %d roads walked lost keys\n",
                static_cast<long long>(lost.size()), walked);
    EXPECT_TRUE(lost.isEmpty()) << lost.join(u'\n').toStdString();
    KxRtxOle::Utility::SetMessageBoxHandler({});
    log.Print({});
}

// Reader A leaves the terminal (on the word's list, on a record beside its copies, or in English
// on the first page); at the idle limit, short as the demo walk's registry gives it, the first
// page comes back, and reader B types half a second after it has come: the Tabs to its search
// box, a word and Enter. Round after round the word's search runs: the page does not come back
// again under B's keys, however long it took to come.
TEST(HomeTypingWalkGuiTest, TheNextReadersFirstKeysAfterAnIdleReturnRunTheirSearch) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    XServerInput x;
    if (!x.Available())
        GTEST_SKIP() << "no X server to type through";
    DemoRun run;
    ASSERT_TRUE(run.ready);
    WalkLog log(WalkFolder() + QStringLiteral("-idle-return-typing"));
    InstallMessageBoxHandler();
    QRoveProgram program(run.CommandLine());
    ASSERT_NO_FATAL_FAILURE(LogOnToHome(program));
    MainFrmView& main = *program.MainWindow();
    MDIFrmView& frame = program.Frame();
    const qint32 home = qlcModule::StackLevel(main.Logic().Stack());
    const QString homePage = QStringLiteral("pages/it/home.htm");
    const auto idleReturn = [&] {
        return WaitOutIdleLimit(main, program.Registry(), [&] {
            return qlcModule::StackLevel(main.Logic().Stack()) == home && Shows(main, homePage, 0);
        });
    };

    // The Tabs from where an idle return leaves the keyboard to the first page's box, as a
    // reader who waits for the page finds them.
    ASSERT_NO_FATAL_FAILURE(HomeBackToTheList(main, x));
    ASSERT_TRUE(idleReturn());
    QStringList typed;
    ASSERT_NO_FATAL_FAILURE(HomeTabToTheBoxAndSearch(main, x, typed));

    enum class From { List, RecordWithCopies, English };
    const struct {
        const char* name;
        From from;
    } roads[] = {
        {"from-the-list", From::List},
        {"from-a-record-with-copies", From::RecordWithCopies},
        {"from-english", From::English},
    };
    const int rounds = HomeRounds();
    QStringList lost;
    int walked = 0;
    for (int round = 1; round <= rounds; ++round) {
        for (const auto& road : roads) {
            SCOPED_TRACE(QStringLiteral("round %1, %2").arg(round).arg(road.name).toStdString());
            ASSERT_TRUE(RowsShown(main));
            if (road.from == From::RecordWithCopies) {
                ASSERT_NO_FATAL_FAILURE(ClickTool(main, x, "OPEN"));
                ASSERT_TRUE(RecordShown(main)) << KxRtxOle::Utility::LastErrorText().toStdString();
                ASSERT_NO_FATAL_FAILURE(ClickTool(main, x, "OWNED"));
                ASSERT_TRUE(HomeCopiesShown(main)) << HomeCopiesText(main).toStdString();
            } else if (road.from == From::English) {
                // To the first page as a reader who leaves finds it, and English chosen there.
                ASSERT_TRUE(idleReturn());
                ASSERT_TRUE(Shows(main, homePage));
                BoxAnswers boxes;
                boxes.Then(
                    [](QWidget& shown) { PressBoxButton(shown, QDialogButtonBox::AcceptRole); });
                ClickOnPage(main, QStringLiteral("a[href=\"DVQ:LANG=EN\"]"));
                ASSERT_TRUE(Until([&] { return boxes.Done(); }));
                ASSERT_TRUE(Shows(main, QStringLiteral("pages/en/home.htm")));
            }
            if (round == 1)
                log.Shot(frame, (std::string(road.name) + "-left").c_str());
            // Each first page the pane has shown from the return on.
            int homeLoads = 0;
            const QMetaObject::Connection loads =
                QObject::connect(&main.Pane(), &QWebEngineView::loadFinished, [&](bool ok) {
                    if (ok && main.Pane().url().toLocalFile().endsWith(homePage))
                        ++homeLoads;
                });
            // The reader's idle limit is short, as the demo walk's registry has it: the program
            // keeps it from the return on, as it does between two readers.
            qint32& limit = program.Registry().Config().IdleLimit;
            const qint32 readersLimit = std::exchange(limit, kWalkIdleLimitMs);
            const qint32 returnedAt = main.Logic().Idle().IdleStart;
            main.IdleTimer().setInterval(100);
            ASSERT_TRUE(Until([&] { return main.Logic().Idle().IdleStart != returnedAt; }));
            main.IdleTimer().setInterval(MainFrm::kIdleTimerMs);
            ASSERT_TRUE(Until([&] {
                return qlcModule::StackLevel(main.Logic().Stack()) == home &&
                       Shows(main, homePage, 0);
            }));
            // Reader B comes half a second after the page.
            QElapsedTimer since;
            since.start();
            ReaderHands hands(x, typed, [&since] { return since.elapsed() >= 500; });
            ASSERT_TRUE(Until([&] { return hands.Done(); }));
            limit = readersLimit;
            ASSERT_FALSE(hands.Failed());
            ++walked;
            HomeRoundEnd end = HomeAwaitSearch(main);
            QObject::disconnect(loads);
            if (!end.searched)
                end.seen += QStringLiteral(" (the first page shown %1 times)").arg(homeLoads);
            const std::string shot = QStringLiteral("%1-%2-%3")
                                         .arg(road.name)
                                         .arg(round)
                                         .arg(end.searched ? u"done" : u"lost")
                                         .toStdString();
            if (round == 1 || !end.searched)
                log.Shot(frame, shot.c_str());
            if (!end.searched) {
                lost.append(
                    QStringLiteral("%1, round %2: %3").arg(road.name).arg(round).arg(end.seen));
                ASSERT_NO_FATAL_FAILURE(HomeBackToTheList(main, x));
            }
        }
    }
    std::printf(
        "The next reader's keys half a second after an idle return: %lld of %d roads "
        "walked lost keys\n",
        static_cast<long long>(lost.size()), walked);
    EXPECT_TRUE(lost.isEmpty()) << lost.join(u'\n').toStdString();
    KxRtxOle::Utility::SetMessageBoxHandler({});
    log.Print({});
}
