// A reader with a keyboard and nothing else, on a display without a window manager: every key
// and click goes through the X server, and nothing in the test hands a window or a widget the
// keyboard. The saved-sets window is worked by its keys (a set stored, a set operation run), the
// format chooser walked by the arrows and chosen by Enter, help left by Alt+Left and Esc, a
// combo box's menu closed by Esc; and every stop a Tab makes on one page of each view shows
// where the keyboard is, in the pictures of "-keyboard-only".
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "KeyboardLogon.h"
#include "PageStops.h"

namespace KeyboardOnlyWalk {

QString FocusName() {
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus->objectName() : QStringLiteral("nothing");
}

// What the reader does in the modal windows, step by step, from a timer: a modal window runs a
// loop of its own, inside the key press that opened it. A step waits until the X server shows the
// modal window on top and `ready` holds for it; `act` then presses keys through the X server and
// says whether the step is done (false: the step comes again when `ready` next holds).
struct ModalStep {
    const char* name;
    std::function<bool(QWidget& modal)> ready;
    std::function<bool(QWidget& modal)> act;
};

class ModalHands final {
public:
    explicit ModalHands(QList<ModalStep> steps) : steps_(std::move(steps)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(50);
    }
    bool Done() const { return next_ >= steps_.size(); }
    QString Waiting() const {
        return Done() ? QStringLiteral("-") : QLatin1String(steps_.at(next_).name);
    }

private:
    void Tick() {
        if (busy_ || Done())
            return;
        QWidget* modal = QApplication::activeModalWidget();
        // A step that never comes leaves the test inside the modal loop: past a minute without
        // a step the windows are closed, so that the test goes on to fail.
        if (!clock_.isValid())
            clock_.start();
        if (clock_.elapsed() > 60000) {
            if (!gaveUp_) {
                gaveUp_ = true;
                const QWidget* active = QApplication::activeWindow();
                ADD_FAILURE() << "no step " << Waiting().toStdString() << " on "
                              << (modal != nullptr ? modal->objectName().toStdString() : "none")
                              << "; active window "
                              << (active != nullptr ? active->objectName().toStdString() : "none")
                              << ", focus on " << FocusName().toStdString();
            }
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            return;
        }
        // The window as the X server shows it: the reader acts as soon as they see it.
        if (modal == nullptr || !modal->isVisible() || modal->internalWinId() == 0 ||
            !x_.OnScreen(modal->internalWinId()))
            return;
        const ModalStep& step = steps_.at(next_);
        if (!step.ready(*modal))
            return;
        busy_ = true;
        if (step.act(*modal)) {
            ++next_;
            clock_.restart();
        }
        busy_ = false;
    }

    QList<ModalStep> steps_;
    qsizetype next_ = 0;
    XServerInput x_;
    QTimer timer_;
    QElapsedTimer clock_;
    bool busy_ = false;
    bool gaveUp_ = false;
};

// The toolbar button that has the keyboard; null when none has it.
QToolButton* FocusedToolButton(MainFrmView& main) {
    auto* button = qobject_cast<QToolButton*>(QApplication::focusWidget());
    return button != nullptr && main.MainToolbar().isAncestorOf(button) ? button : nullptr;
}

// The panes show the view's pages: keys that reach a pane while its page loads wait for it.
bool Settled(MainFrmView& main) {
    return Until([&] {
        return !main.Logic().HtmlWebByProgram && !main.Logic().TipsWebByProgram &&
               !main.Pane().Busy() && !main.Tips().Busy();
    });
}

// Tab after Tab until the page's stop whose name holds `wanted` has the keyboard.
void TabToStop(MainFrmView& main, XServerInput& x, const QString& wanted) {
    ASSERT_TRUE(Settled(main));
    QString focus = FocusAt(main);
    for (int i = 0; i < 80 && !focus.contains(wanted); ++i) {
        ASSERT_TRUE(Settled(main));
        focus = PressAndWait(main, x, "Tab", false, focus);
    }
    ASSERT_TRUE(focus.contains(wanted)) << "Tab never reached " << wanted.toStdString();
}

// Tab until a toolbar button has the keyboard, then the arrows along the toolbar to `key`.
void ReachToolButton(MainFrmView& main, XServerInput& x, const char* key) {
    QToolButton* wanted = nullptr;
    ASSERT_TRUE(Until([&] {
        wanted = ToolButton(main, key);
        return wanted != nullptr && wanted->isVisible() && wanted->isEnabled();
    })) << key;
    QString focus = FocusAt(main);
    for (int i = 0; i < 80 && FocusedToolButton(main) == nullptr; ++i) {
        ASSERT_TRUE(Settled(main));
        focus = PressAndWait(main, x, "Tab", false, focus);
    }
    ASSERT_NE(FocusedToolButton(main), nullptr) << "no toolbar button reached by Tab";
    for (int i = 0; i < 30 && FocusedToolButton(main) != wanted; ++i) {
        QToolButton* before = FocusedToolButton(main);
        ASSERT_TRUE(x.Key("Right"));
        ASSERT_TRUE(Until([&] { return FocusedToolButton(main) != before; }, 5000));
    }
    ASSERT_EQ(FocusedToolButton(main), wanted) << key;
}

// The letter that, with Alt, presses the button `name` of `window` (the one after its "&").
QString AccessLetter(QWidget& window, const QString& name) {
    auto* button = window.findChild<QAbstractButton*>(name);
    if (button == nullptr)
        return {};
    const qsizetype at = button->text().indexOf(u'&');
    return at >= 0 && at + 1 < button->text().size() ? button->text().mid(at + 1, 1).toLower()
                                                     : QString();
}

bool PressAlt(XServerInput& x, const QString& letter) {
    return !letter.isEmpty() && x.KeyWith("Alt_L", letter.toLatin1().constData());
}

// The run: the demo with its saved-sets database, the program logged on by the keyboard.
struct KeyboardRun {
    DemoRun run;
    std::unique_ptr<QRoveProgram> program;
    MainFrmView* main = nullptr;
    XServerInput x;
};

void StartRun(KeyboardRun& on) {
    ASSERT_TRUE(on.run.ready);
    ASSERT_TRUE(QDir(on.run.dir.path()).mkpath(QStringLiteral("FILTERS")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QR_DEMO_FILTERS_DB),
                            on.run.dir.filePath(QStringLiteral("FILTERS/Filters.qfa"))));
    on.program = std::make_unique<QRoveProgram>(on.run.CommandLine());
    ASSERT_NO_FATAL_FAILURE(StartAtHome(*on.program));
    on.main = on.program->MainWindow();
}

void EndRun(KeyboardRun& on) {
    KxRtxOle::Utility::SetMessageBoxHandler({});
    if (on.program != nullptr)
        on.program->Frame().Unload();
}

// The titles by Tab and Enter; the saved-sets window by the toolbar's keys: a set stored under
// a name typed into the name dialog (Alt and Salva's letter, the name, Enter), that set chosen in
// the list by the arrows and combined with the current one by Tab, the arrows and Enter; help's
// button reached by End; Alt and Usa's letter gives the set back to the list.
TEST(KeyboardOnlyWalkGuiTest, SavedSetsWorkedByTheKeyboard) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    KeyboardRun on;
    if (!on.x.Available())
        GTEST_SKIP() << "no X server to type through";
    ASSERT_NO_FATAL_FAILURE(StartRun(on));
    MainFrmView& main = *on.main;
    XServerInput& x = on.x;
    WalkLog log(WalkFolder() + QStringLiteral("-keyboard-only-sets"));
    MDIFrmView& frame = on.program->Frame();

    ASSERT_NO_FATAL_FAILURE(TabToStop(main, x, QStringLiteral("DVQ:BROWSE=WHOLETITLES")));
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }));
    const qint32 keys = Top(main)->Browse().KeyList.Count();
    ASSERT_NO_FATAL_FAILURE(ReachToolButton(main, x, "SETOPS"));
    log.Shot(frame, "setops-button-focused");
    const auto named = [](const char* name) {
        return [name](QWidget& modal) { return modal.objectName() == QLatin1String(name); };
    };
    const auto list = [](QWidget& sets) {
        return sets.findChild<QTreeWidget*>(QStringLiteral("lvwSets"));
    };
    int stored = -1;
    QString combined;
    QString pressedOn;
    ModalHands hands({
        // The stored sets have the keyboard first; Salva by its access key.
        {"saved-sets",
         [&](QWidget& sets) { return named("SetopsFrm")(sets) && list(sets)->hasFocus(); },
         [&](QWidget& sets) {
             stored = list(sets)->topLevelItemCount();
             log.Shot(frame, "saved-sets");
             return PressAlt(x, AccessLetter(sets, QStringLiteral("btnSAVE")));
         }},
        // The name dialog takes the name and Enter.
        {"name-dialog",
         [&](QWidget& naming) { return named("SetSaveFrm")(naming) && FocusName() == u"txtName"; },
         [&](QWidget&) { return x.Type(QStringLiteral("calvino")); }},
        {"name-typed",
         [&](QWidget& naming) {
             return named("SetSaveFrm")(naming) &&
                    naming.findChild<QLineEdit*>(QStringLiteral("txtName"))->text() == u"calvino";
         },
         [&](QWidget&) {
             log.Shot(frame, "set-name-typed");
             return x.Key("Return");
         }},
        // Stored: the list's first entry (the run's database was empty) chosen by Home and
        // Space.
        {"stored",
         [&](QWidget& sets) {
             return named("SetopsFrm")(sets) && list(sets)->hasFocus() &&
                    list(sets)->topLevelItemCount() == stored + 1;
         },
         [&](QWidget&) { return x.Key("Home") && x.Key("space"); }},
        // Tab to the toolbar, the arrows to AND, Enter: the set operation runs.
        {"chosen",
         [&](QWidget& sets) {
             QTreeWidgetItem* item = list(sets)->currentItem();
             return named("SetopsFrm")(sets) && item != nullptr && item->text(0) == u"calvino" &&
                    item->isSelected();
         },
         [&](QWidget&) { return x.Key("Tab"); }},
        {"to-and",
         [&](QWidget& sets) {
             return named("SetopsFrm")(sets) && FocusName().startsWith(u"btn") &&
                    FocusName() != pressedOn;
         },
         [&](QWidget&) {
             if (FocusName() == u"btnAND") {
                 log.Shot(frame, "and-button-focused");
                 return x.Key("Return");
             }
             pressedOn = FocusName();
             (void)x.Key("Right");
             return false;
         }},
        // Help's button is a stop too: End goes to it, Home back to the first.
        {"combined",
         [&](QWidget& sets) {
             auto* label = sets.findChild<QLabel*>(QStringLiteral("lblSetName"));
             return named("SetopsFrm")(sets) && label->text().contains(u"calvino");
         },
         [&](QWidget& sets) {
             combined = sets.findChild<QLabel*>(QStringLiteral("lblSetName"))->text();
             log.Shot(frame, "set-combined");
             return x.Key("End");
         }},
        {"help-button",
         [&](QWidget& sets) { return named("SetopsFrm")(sets) && FocusName() == u"btnHELP"; },
         [&](QWidget&) { return x.Key("Home"); }},
        // Usa by its access key: the combined set goes back to the list.
        {"close-button",
         [&](QWidget& sets) { return named("SetopsFrm")(sets) && FocusName() == u"btnCLOSE"; },
         [&](QWidget& sets) {
             log.Shot(frame, "close-button-focused");
             return PressAlt(x, AccessLetter(sets, QStringLiteral("btnCLOSE")));
         }},
    });
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(
        Until([&] { return hands.Done() && QApplication::activeModalWidget() == nullptr; }, 90000))
        << "waiting for " << hands.Waiting().toStdString() << "; focus on "
        << FocusName().toStdString();
    EXPECT_TRUE(combined.startsWith(u"AND")) << combined.toStdString();
    ASSERT_TRUE(Until([&] { return RowsShown(main); }));
    EXPECT_EQ(Top(main)->Browse().KeyList.Count(), keys);
    ASSERT_TRUE(Until([&] { return QApplication::activeWindow() == frame.window(); }))
        << "the keyboard did not come back to the main window";
    log.Shot(frame, "list-after-sets");
    EndRun(on);
    log.Print({});
}

// On a record: the format chooser by the toolbar's keys; Down moves from option to option and
// the chooser stays; Enter chooses the option that has the keyboard. Help by F1: a link of its
// page followed by Tab and Enter, Alt+Left back to the first page of help, Esc back to the
// record.
TEST(KeyboardOnlyWalkGuiTest, ChooserByArrowsAndHelpLeftByKeys) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    KeyboardRun on;
    if (!on.x.Available())
        GTEST_SKIP() << "no X server to type through";
    ASSERT_NO_FATAL_FAILURE(StartRun(on));
    MainFrmView& main = *on.main;
    XServerInput& x = on.x;
    WalkLog log(WalkFolder() + QStringLiteral("-keyboard-only-chooser-help"));
    MDIFrmView& frame = on.program->Frame();

    ASSERT_NO_FATAL_FAILURE(TabToStop(main, x, QStringLiteral("DVQ:BROWSE=WHOLETITLES")));
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }));
    ASSERT_NO_FATAL_FAILURE(ReachToolButton(main, x, "OPEN"));
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(RecordShown(main)) << KxRtxOle::Utility::LastErrorText().toStdString();

    const qint32 format = Top(main)->Record().Format;
    ASSERT_NO_FATAL_FAILURE(ReachToolButton(main, x, "FORMAT"));
    const auto chooser = [](QWidget& modal) { return modal.objectName() == u"FormatFrm"; };
    QString first;
    QString moved;
    bool stayed = false;
    {
        ModalHands hands({
            {"chooser",
             [&](QWidget& modal) {
                 return chooser(modal) && FocusName().startsWith(u"cmdFormat_");
             },
             [&](QWidget&) {
                 first = FocusName();
                 log.Shot(frame, "chooser");
                 return x.Key("Down");
             }},
            // Down moved the keyboard and the chooser is still there; Enter chooses.
            {"chooser-down", [&](QWidget& modal) { return chooser(modal) && FocusName() != first; },
             [&](QWidget&) {
                 moved = FocusName();
                 stayed = true;
                 log.Shot(frame, "chooser-down");
                 return x.Key("Return");
             }},
        });
        ASSERT_TRUE(x.Key("Return"));
        ASSERT_TRUE(Until(
            [&] { return hands.Done() && QApplication::activeModalWidget() == nullptr; }, 60000))
            << "waiting for " << hands.Waiting().toStdString() << "; focus on "
            << FocusName().toStdString();
    }
    EXPECT_TRUE(stayed) << "Down closed the chooser";
    EXPECT_TRUE(moved.startsWith(u"cmdFormat_"))
        << first.toStdString() << " > " << moved.toStdString();
    ASSERT_TRUE(RecordShown(main));
    EXPECT_NE(Top(main)->Record().Format, format);
    log.Shot(frame, "format-chosen");

    // The short record by its digit, and the copies beside it: its values keep their words
    // whole, however narrow its columns.
    ASSERT_NO_FATAL_FAILURE(ReachToolButton(main, x, "FORMAT"));
    {
        ModalHands hands({{"chooser-digit", chooser, [&](QWidget&) { return x.Key("3"); }}});
        ASSERT_TRUE(x.Key("Return"));
        ASSERT_TRUE(Until(
            [&] { return hands.Done() && QApplication::activeModalWidget() == nullptr; }, 60000))
            << "waiting for " << hands.Waiting().toStdString();
    }
    ASSERT_TRUE(RecordShown(main));
    ASSERT_NO_FATAL_FAILURE(ReachToolButton(main, x, "OWNED"));
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(Until([&] { return Top(main)->Record().LoanVisible; }));
    ASSERT_TRUE(Settled(main));
    const QString narrowCells = QStringLiteral(
        "(function(){var out=[],seen=0;function look(w){try{var d=w.document;"
        "var cells=d.querySelectorAll('.record td');for(var i=0;i<cells.length;i++){"
        "var c=cells[i];if(c.hasAttribute('nowrap')||c.querySelector('table'))continue;"
        "var t=c.textContent.trim();if(t.length<6)continue;++seen;"
        "var em=parseFloat(w.getComputedStyle(c).fontSize);"
        "if(c.clientWidth<em*4)out.push(t.slice(0,24)+' '+c.clientWidth);}"
        "for(var j=0;j<w.frames.length;j++)look(w.frames[j]);}catch(e){}}"
        "look(window);return seen+':'+out.join('|');})()");
    QString narrow;
    ASSERT_TRUE(Until([&] {
        narrow = PageValue(main, narrowCells).toString();
        return !narrow.isEmpty() && !narrow.startsWith(u"0:");
    })) << narrow.toStdString();
    EXPECT_TRUE(narrow.endsWith(u':')) << "values squeezed: " << narrow.toStdString();
    log.Shot(frame, "short-record-with-copies");
    ASSERT_NO_FATAL_FAILURE(ReachToolButton(main, x, "OWNED"));
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(Until([&] { return !Top(main)->Record().LoanVisible; }));
    ASSERT_TRUE(RecordShown(main));

    // Help, and back out of it by the keys.
    ASSERT_TRUE(Until([&] { return QApplication::activeWindow() == frame.window(); }));
    ASSERT_TRUE(x.Key("F1"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/help.htm")));
    ASSERT_NO_FATAL_FAILURE(TabToStop(main, x, QStringLiteral("info.htm")));
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/info.htm")));
    // The page names the program and its copyright as the build recorded them.
    const ProductInfo& product = on.program->Globals().Product;
    const QString names = product.ProductName() + QStringLiteral(" — ") + product.Copyright();
    ASSERT_TRUE(Until([&] { return PageText(main).contains(names); }))
        << PageText(main).toStdString();
    EXPECT_FALSE(PageText(main).contains(u'$')) << PageText(main).toStdString();
    log.Shot(frame, "help-second-page");
    ASSERT_TRUE(Settled(main));
    ASSERT_TRUE(x.KeyWith("Alt_L", "Left"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/help.htm")));
    ASSERT_TRUE(Settled(main));
    ASSERT_TRUE(x.Key("Escape"));
    ASSERT_TRUE(RecordShown(main)) << "Esc did not leave help";
    log.Shot(frame, "help-left-by-esc");
    EndRun(on);
    log.Print({});
}

// The subject search's combo box: its menu, opened by a click on its button, closes by Esc and
// the page stays. The web client, opened from help by Tab and Enter, on a site out of reach.
TEST(KeyboardOnlyWalkGuiTest, ComboMenuClosesByEsc) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    KeyboardRun on;
    if (!on.x.Available())
        GTEST_SKIP() << "no X server to type through";
    ASSERT_NO_FATAL_FAILURE(StartRun(on));
    MainFrmView& main = *on.main;
    XServerInput& x = on.x;
    WalkLog log(WalkFolder() + QStringLiteral("-keyboard-only-combo"));
    MDIFrmView& frame = on.program->Frame();

    ASSERT_NO_FATAL_FAILURE(TabToStop(main, x, QStringLiteral("DVQ:QUERY=SUBJECT")));
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/subject.htm")));
    ASSERT_TRUE(Settled(main));
    // The program fills the field list once the page has loaded, and the wider list moves the
    // control to the right: until then the button stands where the field will be.
    ASSERT_TRUE(Until([&] {
        return PageValue(main, "document.getElementsByName('FD01')[0].options.length").toInt() > 0;
    })) << "the program never filled the field list";
    // Where the drop button stands once the page has laid it out for good: the point hits the
    // button itself, and stays where it was at the look before.
    const QString place = QStringLiteral(
        "(function(){var e=document.querySelector('.kxcombo-drop');if(!e)return null;"
        "var r=e.getBoundingClientRect(),x=r.left+r.width/2,y=r.top+r.height/2;"
        "return document.elementFromPoint(x,y)===e?[x,y]:null;})()");
    QVariantList xy;
    QVariantList before;
    ASSERT_TRUE(Until([&] {
        before = xy;
        xy = PageValue(main, place).toList();
        return xy.size() == 2 && xy == before;
    }));
    const QString open = QStringLiteral("!!document.querySelector('.kxcombo-menu')");
    log.Shot(frame, "subject-search");
    // The pointer over the button first, as a hand moves it there, then the click.
    x.MoveTo(main.Pane().mapToGlobal(QPoint(xy[0].toInt(), xy[1].toInt())));
    (void)Until([] { return false; }, 300);
    x.Click();
    ASSERT_TRUE(Until([&] { return PageValue(main, open).toBool(); }))
        << "no menu after a click at " << xy[0].toInt() << "," << xy[1].toInt() << "; focus "
        << FocusAt(main).toStdString();
    log.Shot(frame, "combo-menu");
    ASSERT_TRUE(x.Key("Escape"));
    EXPECT_TRUE(Until([&] { return !PageValue(main, open).toBool(); })) << "Esc left the menu";
    EXPECT_TRUE(Shows(main, QStringLiteral("pages/it/subject.htm")));
    log.Shot(frame, "combo-menu-closed");

    // The web client on a site out of reach: the page engine's own page says so in the
    // session's language.
    ASSERT_TRUE(x.Key("F1"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/help.htm")));
    ASSERT_NO_FATAL_FAILURE(TabToStop(main, x, QStringLiteral("DVQ:WEBCLIENT")));
    ASSERT_TRUE(x.Key("Return"));
    WebEnginePane* web = nullptr;
    ASSERT_TRUE(Until(
        [&] {
            web = main.findChild<WebEnginePane*>(QStringLiteral("Browser"));
            return web != nullptr && web->isVisible() && !web->Busy() && !web->url().isEmpty();
        },
        60000));
    QString language;
    ASSERT_TRUE(Until(
        [&] {
            const auto box = std::make_shared<QVariant>();
            web->page()->runJavaScript(
                QStringLiteral("document.readyState==='complete'?document.documentElement.lang:''"),
                [box](const QVariant& v) { *box = v; });
            Until([&] { return box->isValid(); }, 2000);
            language = box->toString();
            return !language.isEmpty();
        },
        30000));
    EXPECT_TRUE(language.startsWith(u"it")) << language.toStdString();
    log.Shot(frame, "web-client");
    EndRun(on);
    log.Print({});
}

// Tab after Tab round the window from where the keyboard is, a picture at each stop, until the
// stops come round again (or 40): each stop is one the reader sees, a shown widget with room on
// the screen (a pane out of sight takes none).
void TabRound(MainFrmView& main, XServerInput& x, WalkLog& log, MDIFrmView& frame,
              const char* view) {
    ASSERT_TRUE(Settled(main));
    QString focus = FocusAt(main);
    QStringList seen;
    for (int i = 0; i < 40; ++i) {
        focus = PressAndWait(main, x, "Tab", false, focus);
        ASSERT_TRUE(Settled(main));
        QWidget* widget = QApplication::focusWidget();
        ASSERT_NE(widget, nullptr) << view << ": Tab " << i + 1 << " left the keyboard nowhere";
        EXPECT_TRUE(widget->isVisible() && !widget->visibleRegion().isEmpty())
            << view << ": Tab " << i + 1 << " reached " << focus.toStdString()
            << ", which is out of sight";
        const QString name =
            QStringLiteral("%1-%2").arg(QLatin1String(view)).arg(i + 1, 2, 10, QChar(u'0'));
        log.Shot(frame, name.toLatin1().constData());
        if (seen.contains(focus))
            break;
        seen.append(focus);
    }
}

// One page of each view walked round by Tab: the first page (a menu), the subject search, the
// titles list, a record with its copies, help. The pictures show each stop.
TEST(KeyboardOnlyWalkGuiTest, EveryTabStopIsSeen) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    KeyboardRun on;
    if (!on.x.Available())
        GTEST_SKIP() << "no X server to type through";
    ASSERT_NO_FATAL_FAILURE(StartRun(on));
    MainFrmView& main = *on.main;
    XServerInput& x = on.x;
    WalkLog log(WalkFolder() + QStringLiteral("-keyboard-only-stops"));
    MDIFrmView& frame = on.program->Frame();

    ASSERT_NO_FATAL_FAILURE(TabRound(main, x, log, frame, "home"));
    ASSERT_NO_FATAL_FAILURE(TabToStop(main, x, QStringLiteral("DVQ:QUERY=SUBJECT")));
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/subject.htm")));
    ASSERT_NO_FATAL_FAILURE(TabRound(main, x, log, frame, "subject"));
    ASSERT_TRUE(x.KeyWith("Alt_L", "Home"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));

    ASSERT_NO_FATAL_FAILURE(TabToStop(main, x, QStringLiteral("DVQ:BROWSE=WHOLETITLES")));
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }));
    ASSERT_NO_FATAL_FAILURE(TabRound(main, x, log, frame, "titles"));

    ASSERT_NO_FATAL_FAILURE(ReachToolButton(main, x, "OPEN"));
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(RecordShown(main));
    ASSERT_NO_FATAL_FAILURE(ReachToolButton(main, x, "OWNED"));
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(Until([&] { return Top(main)->Record().LoanVisible; }));
    ASSERT_NO_FATAL_FAILURE(TabRound(main, x, log, frame, "record"));
    // Back from the tips is to the copies, the page's last stop.
    ASSERT_TRUE(Settled(main));
    QString focus = FocusAt(main);
    for (int i = 0; i < 40 && !focus.endsWith(u" TipsWeb"); ++i)
        focus = PressAndWait(main, x, "Tab", false, focus);
    ASSERT_TRUE(focus.endsWith(u" TipsWeb")) << focus.toStdString();
    focus = PressAndWait(main, x, "Tab", true, focus);
    EXPECT_TRUE(InPage(focus) && focus.contains(u"LOAN")) << focus.toStdString();
    log.Shot(frame, "record-back-from-tips");

    ASSERT_TRUE(x.Key("F1"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/help.htm")));
    ASSERT_NO_FATAL_FAILURE(TabRound(main, x, log, frame, "help"));
    EndRun(on);
    log.Print({});
}

}  // namespace KeyboardOnlyWalk
