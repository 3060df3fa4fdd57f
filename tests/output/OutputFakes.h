/*
 * Plays the print wizard's window, the printing pane and the desktop in memory, so that output
 * code runs in tests without a screen or a printer. FakeExportPort hands out the windows and the
 * pane; each window gets a copy of the port's queued answers. Inside Exec those answers call the
 * wizard's handlers, which change the window through its setters until it is hidden, unloaded or
 * out of answers. The pane reports a finished load or print from within the call that started it,
 * so nothing waits on an event loop. What was shown, loaded and printed stays in public fields for
 * the test to check.
 */
#pragma once

#include <QFile>

#include <QList>
#include <QPair>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

#include "client/output/ExportPort.h"
#include "client/output/PrintFrm.h"
#include "client/output/PrintFrmPort.h"
#include "client/output/qlcPrintParms.h"
#include "mainwindow/MainFrmFakes.h"

// The wizard's window without a screen: it keeps what the logic shows, and while "shown" it
// plays the reader's answers queued in `answers`, one per shown step, until the logic hides it.
class FakePrintFrm final : public PrintFrmPort {
public:
    using Answer = std::function<void(FakePrintFrm&)>;

    // Attaching a logic makes an unloaded window usable again, so one window can serve several
    // wizards in turn. Detaching with null keeps the flag, which lets a test still see that the
    // window was unloaded.
    void SetLogic(PrintFrm* logic) override {
        this->logic = logic;
        if (logic != nullptr)
            unloaded = false;
    }
    void SetPicture(qint32 resource, qint32 number) override {
        picture = resource;
        pictures.append(resource);
        numbers.append(number);
        if (picturesOut != nullptr)
            picturesOut->append(resource);
    }
    void SetMessage(const QString& text) override { message = text; }
    void ListClear() override { entries.clear(); }
    void ListAdd(const QString& text, qint32 data) override { entries.append({text, data, false}); }
    qint32 ListCount() const override { return static_cast<qint32>(entries.size()); }
    // An index past the end reads as unchecked, just as ListData gives 0 for it.
    bool ListChecked(qint32 i) const override { return i < entries.size() && entries[i].checked; }
    // Checking works like a radio group: with entry 0 checked, checking entry 1 clears 0 first.
    // Unchecking touches only its own entry, so the list can end up with none checked.
    void ListSetChecked(qint32 i, bool on) override {
        if (i >= entries.size())
            return;
        if (on)
            for (auto& e : entries)
                e.checked = false;
        entries[i].checked = on;
    }
    qint32 ListData(qint32 i) const override { return i < entries.size() ? entries[i].data : 0; }
    void SetListShown(bool shown) override { listShown = shown; }
    void SetText(const QString& t) override { text = t; }
    QString Text() const override { return text; }
    void SetTextShown(bool shown) override { textShown = shown; }
    void SetSideButton(qint32 index, const QString& tag) override { side[index] = tag; }
    void SetBackCaption(const QString& caption) override { back = caption; }
    void SetAnswer(qint32 index, const QString& caption, bool shown) override {
        answer[index] = caption;
        answerShown[index] = shown;
    }
    void SetDefaultButton(DefaultButton button) override { defaultButton = button; }
    void SetInfo(const QString& t, bool shown) override {
        info = t;
        infoShown = shown;
    }
    void Beep() override { ++beeps; }
    // Runs one answer after another on the caller's stack. Each is taken off the queue before it
    // runs, so an Exec entered from within an answer goes on with the next one. Answers left when
    // the window hides wait for the next Exec, and an empty queue ends the loop even if nothing
    // hid the window, so a short script cannot hang the test.
    void Exec() override {
        hidden = false;
        ++execs;
        while (!hidden && !unloaded && !answers.empty()) {
            Answer next = answers.front();
            answers.pop_front();
            next(*this);
        }
    }
    void Hide() override { hidden = true; }
    void Unload() override { unloaded = true; }
    // An empty saveAnswer plays a cancelled dialog: file is emptied and the result is false. The
    // offered folders are kept for the test either way.
    bool SaveDialog(QString& file, const QStringList& folders, const QString&) override {
        saveFolders = folders;
        file = saveAnswer;
        return !saveAnswer.isEmpty();
    }
    bool PrinterDialog() override { return true; }
    bool FontDialog(ExportFont& font) override {
        font.Name = QStringLiteral("Chosen");
        font.Size = 14;
        return true;
    }

    // The reader's moves.
    static Answer Click(qint32 index) {
        return [index](FakePrintFrm& w) { w.logic->Command1_Click(index); };
    }
    static Answer Back() {
        return [](FakePrintFrm& w) { w.logic->BackCmd_Click(); };
    }
    // Changes only the window's list and tells the logic nothing; the logic learns of it when it
    // next asks ListChecked.
    static Answer Check(qint32 entry) {
        return [entry](FakePrintFrm& w) { w.ListSetChecked(entry, true); };
    }
    static Answer Type(const QString& t) {
        // The text is set before the change event, so a handler that reads Text() gets the new
        // value. SetText, called by the logic, raises no such event.
        return [t](FakePrintFrm& w) {
            w.text = t;
            w.logic->Text1_Change();
        };
    }

    struct Entry {
        QString text;
        qint32 data = 0;
        bool checked = false;
    };
    // Not owned: the answers call through it, so it must point to a living wizard while Exec runs.
    PrintFrm* logic = nullptr;
    std::deque<Answer> answers;
    qint32 picture = 0;
    QList<qint32> pictures;
    QString message;
    QList<Entry> entries;
    bool listShown = false;
    QString text;
    bool textShown = false;
    QString side[2];
    QString back;
    QString answer[2];
    bool answerShown[2] = {false, false};
    DefaultButton defaultButton = DefaultButton::Answer1;
    QString info;
    bool infoShown = false;
    qint32 beeps = 0;
    qint32 execs = 0;
    bool hidden = false;
    bool unloaded = false;
    QString saveAnswer;
    QStringList saveFolders;
    // Never filled by the window itself; answers append to it what a test wants to remember from
    // the middle of a run.
    QStringList texts;
    // Where the pictures also go, for windows that do not outlive their wizard.
    QList<qint32>* picturesOut = nullptr;
    QList<qint32> numbers;  // the places the pictures showed
};

// A pane that prints: a navigation completes at once (unless `stalls`), a print is counted and
// answered (a failure with `printerFails`).
class PrintingPane final : public BrowserPane {
public:
    // The address is recorded before the listener is told, so Url() already gives the new page if
    // the listener asks. With stalls set the load never ends.
    void Navigate(const QUrl& url) override {
        navigated.append(url);
        if (!stalls)
            NotifyLoadFinished(url, true);
    }
    QUrl Url() const override { return navigated.isEmpty() ? QUrl() : navigated.back(); }
    QString Title() const override { return {}; }
    void Stop() override {}
    bool Busy() const override { return false; }
    void SetSilent(bool on) override { silent = on; }
    bool Silent() const override { return silent; }
    // The page is read at the moment of printing, so a test can check it even if the file is
    // removed later. Only local files add to printedPages, an unreadable one as empty bytes, so
    // its indexes match those of prints only when every printed page is local.
    bool Print(bool ShowDialog) override {
        prints.append(ShowDialog);
        if (navigated.isEmpty() == false && navigated.back().isLocalFile()) {
            QFile page(navigated.back().toLocalFile());
            printedPages.append(page.open(QIODevice::ReadOnly) ? page.readAll() : QByteArray());
        }
        // The printer's answer, as the engine gives it once the page is drawn.
        NotifyPrintEnded(!printerFails);
        // The same result even with printerFails: the failure travels through the notification,
        // which has already run by now.
        return false;
    }
    QList<QUrl> navigated;
    QList<bool> prints;
    QList<QByteArray> printedPages;  // what the pages loaded for the prints held
    bool silent = false;
    bool stalls = false;
    bool printerFails = false;
};

// The desktop without printers or windows: the wizard windows it makes play `answers`.
class FakeExportPort final : public ExportPort {
public:
    QList<Printer> Printers() const override { return printers; }
    Printer CurrentPrinter() const override { return current; }
    void PrinterFollow(const Printer& printer) override {
        current = printer;
        follows.append(printer.Device);
    }
    // The answers are copied, so every wizard starts with the full script. The pictures go to a
    // list in the port because the caller owns the window and may destroy it before the test
    // looks; the list is emptied here and so holds the latest wizard's only. The port must outlive
    // the window.
    std::unique_ptr<PrintFrmPort> NewPrintFrm() override {
        auto window = std::make_unique<FakePrintFrm>();
        window->answers = answers;
        lastPictures.clear();
        window->picturesOut = &lastPictures;
        ++wizards;
        return window;
    }
    // Hands out the address of one member, which the port keeps owning. Its records therefore add
    // up over several creations, and removal is only counted.
    BrowserPane* PrintPaneCreate() override {
        ++panesCreated;
        return &pane;
    }
    void PrintPaneRemove() override { ++panesRemoved; }
    bool MainEnabled() const override { return enabled; }
    void SetMainEnabled(bool on) override { enabled = on; }
    void ProcessEvents() override {
        ++pumps;
        // The hook is optional, and calling an empty std::function would throw.
        if (onPump)
            onPump();
    }
    QString RowFontName() const override { return QStringLiteral("Row Font"); }

    QList<Printer> printers;
    Printer current{QStringLiteral("Desk"), QStringLiteral("drv"), QStringLiteral("lpt1")};
    QStringList follows;
    std::deque<FakePrintFrm::Answer> answers;
    QList<qint32> lastPictures;
    qint32 wizards = 0;
    PrintingPane pane;
    qint32 panesCreated = 0;
    qint32 panesRemoved = 0;
    bool enabled = true;
    qint32 pumps = 0;
    // What happens in the event loop while the page printer waits.
    std::function<void()> onPump;
};
