// The autorun list editor: one window over the autorun lists of the registry store that QRove
// and the kiosk shell use (the registry folder in the Windows folder, by default).
#include <QApplication>
#include <optional>

#include "autolist/views/frmMainView.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/ui/ProgramHelp.h"
#include "platform/ui/widgets/KeyboardOnShow.h"
#include "platform/ui/widgets/MessageDialogWidgets.h"

namespace {

constexpr ProgramHelp::Text kHelp{"KxAutoList", QR_PRODUCT_VERSION, R"(Usage: KxAutoList
The autorun list editor: one window over the autorun lists of the registry store that QRove
and the kiosk shell QRSHELL use (docs/autolist.md).

Options:
  --help        this text, and the program ends
  --version     the version, and the program ends
)"};

}  // namespace

int main(int argc, char* argv[]) {
    if (const std::optional<int> answered = ProgramHelp::Answer(argc, argv, kHelp))
        return *answered;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KxAutoList"));
    InstallMessageBoxHandler();
    // The reader starts the editor from the main program's window, which keeps the keyboard
    // until the editor takes it: its window and every box take it as they show.
    KeyboardOnShow::InstallFromStart();

    frmMainConfig config;
    config.Product =
        ProductInfo(QStringLiteral("KxAutoList"), QStringLiteral(QR_PRODUCT_VERSION),
                    QStringLiteral("Copyright (C) %1 Sorbela").arg(QLatin1String(QR_BUILD_YEAR)));
    // This desktop is never Windows 9x: its RunServices lists are not handled.
    config.VersionKnown = true;
    config.Win9x = false;
    config.ProgramFolder = QCoreApplication::applicationDirPath();
    config.ProgramFilesDir = KxRtxOle::Utility::ProgramsDir();

    frmMainView window(config);
    if (!window.Start())
        return 1;
    // Named before it shows: mapped with the keyboard, so that the keys typed as it shows are
    // its own.
    KeyboardOnShow::TakeNow(window);
    window.show();
    return QApplication::exec();
}
