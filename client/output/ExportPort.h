#pragma once

#include <QList>
#include <QString>
#include <memory>

class BrowserPane;
class PrintFrmPort;

// What printing and export need of the main window and the desktop: the installed printers and
// the printer that print jobs go to, the wizard's window, the hidden pane that prints a file,
// the window's enabled state and the event loop. The Qt side implements it; tests use a fake.
class ExportPort {
public:
    // An installed printer: its device name, driver and port.
    struct Printer {
        QString Device;
        QString Driver;
        QString Port;
    };

    virtual ~ExportPort() = default;

    // The installed printers in the system's order, and the one print jobs go to now.
    virtual QList<Printer> Printers() const = 0;
    virtual Printer CurrentPrinter() const = 0;
    // Print jobs of the program go to `printer` from now on.
    virtual void PrinterFollow(const Printer& printer) = 0;
    // A new window for the print wizard.
    virtual std::unique_ptr<PrintFrmPort> NewPrintFrm() = 0;
    // A hidden pane for printing a file; null when there can be none. It lives until
    // PrintPaneRemove.
    virtual BrowserPane* PrintPaneCreate() = 0;
    virtual void PrintPaneRemove() = 0;
    // The main window's enabled state.
    virtual bool MainEnabled() const = 0;
    virtual void SetMainEnabled(bool enabled) = 0;
    // Lets pending window events run.
    virtual void ProcessEvents() = 0;
    // The name of the browse rows' font, which the export font starts from.
    virtual QString RowFontName() const = 0;
};
