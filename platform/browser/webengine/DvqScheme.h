#pragma once

class QWebEngineProfile;

// The "dvq" URL scheme of the program's command links ("DVQ:QUERY=SIMPLE").
namespace DvqScheme {

// Makes the scheme known to WebEngine. Must run before the QApplication exists: a scheme
// registered later is never handed to the program.
void Register();

// Installs the scheme's handler on `profile` (after the QApplication exists). Requests that reach
// it are refused: links reach the program through the pane's navigation check instead, which
// cancels every "dvq:" navigation.
void Install(QWebEngineProfile* profile);

}  // namespace DvqScheme
