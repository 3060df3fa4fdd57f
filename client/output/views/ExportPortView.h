#pragma once

#include <QPointer>
#include <functional>
#include <memory>

#include "client/output/ExportPort.h"

class QPrinter;
class QWidget;
class WebEnginePane;

// Printing and export on the desktop: the CUPS printers, the wizard's dialog, a hidden
// WebEngine pane that prints a file, and the main window's enabled state. A printer whose port
// is "FILE:" and a path prints a PDF file there.
class ExportPortView final : public ExportPort {
public:
    explicit ExportPortView(QWidget* window);
    ~ExportPortView() override;

    QList<Printer> Printers() const override;
    Printer CurrentPrinter() const override;
    void PrinterFollow(const Printer& printer) override;
    std::unique_ptr<PrintFrmPort> NewPrintFrm() override;
    BrowserPane* PrintPaneCreate() override;
    void PrintPaneRemove() override;
    bool MainEnabled() const override;
    void SetMainEnabled(bool enabled) override;
    void ProcessEvents() override;
    QString RowFontName() const override;

    // Replaces the installed printers (none: the system's); for a kiosk that prints to files.
    using PrinterSource = std::function<QList<Printer>()>;
    static void SetPrinterSource(PrinterSource source);

private:
    QPointer<QWidget> window_;
    QPointer<WebEnginePane> pane_;
    // The printer that print jobs go to; empty: the system's default.
    Printer current_;
    bool followed_ = false;
    // The set-up the wizard's printer button makes; print jobs take it.
    std::unique_ptr<QPrinter> setup_;
    // The system's default printer when the wizard last opened, which the set-up was given.
    QString setupDefault_;
    // The queue jobs to the default printer go to.
    QString SetupQueue() const;
    // Whether `device` is among the printers of now.
    bool Installed(const QString& device) const;
};
