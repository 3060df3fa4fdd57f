#include "client/output/views/ExportPortView.h"

#include <QEventLoop>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "client/output/views/PrintFrmView.h"
#include "platform/browser/webengine/WebEnginePane.h"

namespace {

const QString kFilePort = QStringLiteral("FILE:");

ExportPortView::PrinterSource& Source() {
    static ExportPortView::PrinterSource source;
    return source;
}

ExportPort::Printer FromInfo(const QPrinterInfo& info) {
    // CUPS queues have no port of their own: the queue's name stands for it.
    return {info.printerName(), info.makeAndModel(), info.printerName()};
}

}  // namespace

ExportPortView::ExportPortView(QWidget* window) : window_(window) {}

ExportPortView::~ExportPortView() {
    PrintPaneRemove();
}

void ExportPortView::SetPrinterSource(PrinterSource source) {
    Source() = std::move(source);
}

QList<ExportPort::Printer> ExportPortView::Printers() const {
    if (Source())
        return Source()();
    QList<Printer> printers;
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters())
        printers.append(FromInfo(info));
    return printers;
}

ExportPort::Printer ExportPortView::CurrentPrinter() const {
    if (followed_)
        return current_;
    // Printers given in place of the system's have their first as the default.
    if (Source()) {
        const QList<Printer> printers = Source()();
        return printers.isEmpty() ? Printer{} : printers.first();
    }
    return FromInfo(QPrinterInfo::defaultPrinter());
}

void ExportPortView::PrinterFollow(const Printer& printer) {
    current_ = printer;
    followed_ = true;
}

std::unique_ptr<PrintFrmPort> ExportPortView::NewPrintFrm() {
    if (!setup_)
        setup_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The printers are those of now, not of the first print: a queue added or made the default
    // while the program runs is the one printed to. A printer the reader chose in the set-up
    // stays while it is installed.
    if (followed_) {
        if (!current_.Port.startsWith(kFilePort, Qt::CaseInsensitive))
            setup_->setPrinterName(current_.Device);
    } else {
        const QString chosen = setup_->printerName();
        if (chosen.isEmpty() || chosen == setupDefault_ || !Installed(chosen)) {
            setupDefault_ = CurrentPrinter().Device;
            setup_->setPrinterName(setupDefault_);
        }
    }
    return std::make_unique<PrintFrmView>(window_, setup_.get());
}

bool ExportPortView::Installed(const QString& device) const {
    const QList<Printer> printers = Printers();
    return std::any_of(printers.cbegin(), printers.cend(),
                       [&device](const Printer& printer) { return printer.Device == device; });
}

QString ExportPortView::SetupQueue() const {
    // The reader's choice in the set-up while it is installed, else the default it was given.
    const QString named = setup_ ? setup_->printerName() : QString();
    return !named.isEmpty() && named != setupDefault_ && Installed(named) ? named : setupDefault_;
}

BrowserPane* ExportPortView::PrintPaneCreate() {
    if (!pane_) {
        pane_ = new WebEnginePane(window_);
        // Outside the visible area: the pane only renders for the printer.
        pane_->resize(800, 600);
        pane_->move(-pane_->width(), -pane_->height());
        pane_->show();
    }
    QPrinter& printer = pane_->Printer();
    if (setup_) {
        printer.setPrinterName(setup_->printerName());
        printer.setPageLayout(setup_->pageLayout());
        printer.setColorMode(setup_->colorMode());
        printer.setDuplex(setup_->duplex());
    }
    if (followed_ && current_.Port.startsWith(kFilePort, Qt::CaseInsensitive)) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(current_.Port.mid(kFilePort.size()));
    } else if (followed_ && !current_.Device.isEmpty()) {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(current_.Device);
    }
    if (followed_)
        pane_->SetPrintQueue(!current_.Port.startsWith(kFilePort, Qt::CaseInsensitive)
                                 ? current_.Device
                                 : QString());
    else
        pane_->SetPrintQueue(SetupQueue());
    return pane_;
}

void ExportPortView::PrintPaneRemove() {
    if (pane_) {
        pane_->hide();
        pane_->deleteLater();
        pane_.clear();
    }
}

bool ExportPortView::MainEnabled() const {
    return window_ ? window_->isEnabled() : true;
}

void ExportPortView::SetMainEnabled(bool enabled) {
    if (window_)
        window_->setEnabled(enabled);
}

void ExportPortView::ProcessEvents() {
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
}

QString ExportPortView::RowFontName() const {
    return window_ ? window_->font().family() : QString();
}
