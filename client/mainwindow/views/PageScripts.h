#pragma once

class MainFrm;
class ScriptChannel;
class WebEnginePane;
struct qlcGlobals;

namespace PageScripts {

// Gives the scripts of the program's own pages in `pane` the public classes ("QRove.qClient",
// "QRove.qlcBrowseCache") through a script channel that the pane owns: trusted pages only
// (MainFrm::PageTrusted), no call while a search runs. Its pages' combo-box controls
// ("KxComboBox.KxCombo", docs/combobox.md) come with it.
ScriptChannel* Install(WebEnginePane& pane, MainFrm& frm, qlcGlobals& globals);

}  // namespace PageScripts
