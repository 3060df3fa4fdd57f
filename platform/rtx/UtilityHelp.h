#pragma once

#include <QString>
#include <functional>

// The compiled-help viewer of the utility library: a page of a .chm file shown in the program's
// help window.
namespace KxRtxOle::Utility {

// Shows a help page (an extracted file); true when it could not. The window installs it.
using HelpViewer = std::function<bool(const QString& page)>;
void SetHelpViewer(HelpViewer viewer);

// Opens the entry `entry` ("help.htm", "/folder/page.htm") of the compiled help file
// `helpFile`. The file's pages are extracted once per file and modification into a new "#QTF"
// folder of the program's temp folder, and the viewer shows the entry's page. `command` is
// accepted and not used. True on failure (pushed under "Utility.HelpShow").
[[nodiscard]] bool HelpShow(const QString& helpFile, qint32 command, const QString& entry);

}  // namespace KxRtxOle::Utility
