// The combo-box control's logic, run as the pages run it, in a script engine with a container
// of its own: properties, saved properties, the enabling rule, the menu's choice, the browse
// button's call and the errors it returns.
#include <gtest/gtest.h>

#include <QJSEngine>
#include <QJSValue>
#include <memory>

#include "combobox/KxComboPage.h"

namespace {

// The container the tests put the control in: it notes every event, paint and call in `log`,
// runs the page handlers set in `handlers`, keeps the menu open until the test closes it with
// `menuDone(index)`, and makes `server` the browse server ("" = none can be made).
const char* const kHarness = R"JS(
var log = [], handlers = {}, errors = [], created = [], calls = [], placed = null;
var menuShown = null, menuDone = null, serverAnswer = false, serverFails = false;
var server = {
  OpenBrowse: function (name, id, text) {
    calls.push([name, id, text]);
    if (serverFails) throw Object.assign(new Error('no index'), { number: 20016 });
    return serverAnswer;
  },
  close: function () { log.push('released'); }
};
var host = {
  changed: function (n) { log.push('changed ' + n); },
  raise: function (n, a) { log.push(n); if (handlers[n]) handlers[n](a); },
  paint: function (i, s) { log.push('paint ' + i + ' ' + s); },
  tooltip: function (i, t) { log.push('tip ' + i + ' ' + t); },
  place: function (at) { placed = at; },
  cursor: function () {},
  showMenu: function (items, done) { menuShown = items; menuDone = done; },
  createObject: function (name) {
    created.push(name);
    if (name !== 'QRove.qClient') throw Object.assign(new Error("can't create object"), { number: 429 });
    return server;
  },
  error: function (e) { errors.push(e.number + ' ' + e.message); },
  ambientFont: function () { return { Name: 'DejaVu Sans', Size: 10 }; },
  parent: function () { return 'container'; }
};
var field = new KxCombo.PlainField();
var c = new KxCombo.Control(field, host);
function written() {
  var bag = new KxCombo.MapBag({});
  c.WriteProperties(bag);
  return JSON.stringify(bag.values);
}
function failure(f) {
  try { f(); return 'none'; } catch (e) { return String(e.number); }
}
)JS";

class KxComboTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_ = std::make_unique<QJSEngine>();
        const QString script = KxComboPage::Script();
        ASSERT_FALSE(script.isEmpty());
        const QJSValue loaded = engine_->evaluate(script, QStringLiteral("KxCombo.js"));
        ASSERT_FALSE(loaded.isError()) << loaded.toString().toStdString();
        const QJSValue harness = engine_->evaluate(QString::fromUtf8(kHarness));
        ASSERT_FALSE(harness.isError()) << harness.toString().toStdString();
    }
    // Runs `code`; a thrown error fails the test.
    QJSValue Run(const QString& code) {
        const QJSValue v = engine_->evaluate(code);
        EXPECT_FALSE(v.isError()) << code.toStdString() << ": " << v.toString().toStdString();
        return v;
    }
    std::string Text(const QString& code) { return Run(code).toString().toStdString(); }
    // The log since the last call, one entry a line.
    std::string Log() {
        return Text(QStringLiteral("(function(){var t=log.join('|');log=[];return t;})()"));
    }

private:
    std::unique_ptr<QJSEngine> engine_;
};

TEST_F(KxComboTest, ANewControl) {
    EXPECT_EQ(Text("c.Text"), "");
    EXPECT_EQ(Text("c.DropEnabled && c.BrowseEnabled && c.Enabled"), "true");
    EXPECT_EQ(Text("c.ListIndex"), "-1");
    EXPECT_EQ(Text("c.ItemData"), "");
    EXPECT_EQ(Text("c.BrowseParms"), "");
    EXPECT_EQ(Text("c.Popup.Count"), "0");
    EXPECT_EQ(Text("c.Popup.Caption(0)"), "###");
    EXPECT_EQ(Text("c.Browser"), "container");
    // Nothing differs from the defaults: nothing is written.
    EXPECT_EQ(Text("written()"), "{}");
    Run("c.ReadProperties(new KxCombo.MapBag({}))");
    EXPECT_EQ(Text("written()"), "{}");
    EXPECT_EQ(Text("c.Font.Name + ' ' + c.Font.Size"), "DejaVu Sans 10");
}

TEST_F(KxComboTest, SavedPropertiesReadAndWrittenAsTexts) {
    // A page's param elements, by hand.
    Run(R"JS(c.ReadProperties(new KxCombo.MapBag({
      backcolor: '&H000000FF&', ForeColor: '65280', BrowseEnabled: 'False', DropEnabled: '-1',
      Enabled: 'True', Font: 'Liberation Serif,12,Bold', Locked: 'true', MaxLength: '40',
      MousePointer: '11', PasswordChar: '*', Text: 'Roma', BrowseServer: 'QRove.qClient',
      BrowseName: 'SUBJECTS', BrowseParms: 'x=1', Id: 'FV02' })))JS");
    EXPECT_EQ(Text("c.BackColor"), "255");
    EXPECT_EQ(Text("c.ForeColor"), "65280");
    EXPECT_EQ(Text("c.BrowseEnabled"), "false");
    EXPECT_EQ(Text("c.DropEnabled"), "true");
    EXPECT_EQ(Text("c.Font.Name + '/' + c.Font.Size + '/' + c.Font.Bold"),
              "Liberation Serif/12/true");
    EXPECT_EQ(Text("[c.Locked, c.MaxLength, c.MousePointer, c.PasswordChar].join()"),
              "true,40,11,*");
    EXPECT_EQ(Text("[c.Text, c.BrowseServer, c.BrowseName, c.BrowseParms, c.Id].join()"),
              "Roma,QRove.qClient,SUBJECTS,x=1,FV02");
    EXPECT_EQ(
        Text("written()"),
        R"({"BackColor":"&H000000FF&","ForeColor":"&H0000FF00&","BrowseEnabled":"False",)"
        R"("Font":"Liberation Serif,12,Bold","Locked":"True","MaxLength":"40",)"
        R"("MousePointer":"11","PasswordChar":"*","Text":"Roma","BrowseServer":"QRove.qClient",)"
        R"("BrowseName":"SUBJECTS","BrowseParms":"x=1","Id":"FV02"})");
    // A colour in the page's own notation is kept the system's way.
    Run("c.BackColor = '#FF8000'");
    EXPECT_EQ(Text("c.BackColor.toString(16)"), "80ff");
}

TEST_F(KxComboTest, WrongSavedValuesFailAndKeepWhatCameBefore) {
    const std::pair<const char*, const char*> cases[] = {
        {"{BackColor: 'blue'}", "13"},        {"{DropEnabled: 'maybe'}", "13"},
        {"{MaxLength: 'forty'}", "13"},       {"{MaxLength: '-1'}", "380"},
        {"{MousePointer: '70000'}", "6"},     {"{PasswordChar: '**'}", "380"},
        {"{Locked: 'yes', Text: 'x'}", "13"},
    };
    for (const auto& [bag, number] : cases) {
        EXPECT_EQ(
            Text(QStringLiteral("failure(function(){c.ReadProperties(new KxCombo.MapBag(%1));})")
                     .arg(QLatin1String(bag))),
            number)
            << bag;
    }
    Run("c.Text = ''");
    EXPECT_EQ(Text("failure(function(){c.ReadProperties(new KxCombo.MapBag("
                   "{ForeColor: '255', MaxLength: 'x', Text: 'never'}));})"),
              "13");
    EXPECT_EQ(Text("c.ForeColor"), "255");
    EXPECT_EQ(Text("c.Text"), "");
}

TEST_F(KxComboTest, DisablingFreezesTheButtons) {
    Log();
    Run("c.Enabled = false");
    EXPECT_EQ(Log(), "paint 0 2|paint 1 2|changed Enabled");
    // Scripts can neither re-enable nor press a frozen button; the container hears of it.
    Run("c.DropEnabled = true; c.BrowseButton.Value = true; c.DropButton.Enabled = true");
    EXPECT_EQ(Log(), "changed DropEnabled");
    EXPECT_EQ(Text("c.DropEnabled || c.BrowseEnabled"), "false");
    // Written from what the buttons were before.
    EXPECT_EQ(Text("written()"), R"({"Enabled":"False"})");
    // A second disabling keeps the first one's saved states.
    Run("c.Enabled = false; c.Enabled = true");
    EXPECT_EQ(Text("c.DropEnabled && c.BrowseEnabled"), "true");

    // Saved disabled, control disabled: enabling leaves the drop button disabled.
    Run("c.ReadProperties(new KxCombo.MapBag({DropEnabled: 'False', Enabled: 'False'}))");
    EXPECT_EQ(Text("written()"), R"({"DropEnabled":"False","Enabled":"False"})");
    Run("c.Enabled = true");
    EXPECT_EQ(Text("c.DropEnabled"), "false");
    EXPECT_EQ(Text("c.BrowseEnabled"), "true");
}

TEST_F(KxComboTest, ButtonEventsRepaint) {
    Log();
    Run("c.DropButton.Enabled = c.DropButton.Enabled");
    EXPECT_EQ(Log(), "paint 0 0");
    Run("c.BrowseButton.Value = true");
    EXPECT_EQ(Log(), "paint 1 1");
    Run("c.BrowseButton.Value = false");
    EXPECT_EQ(Log(), "paint 1 0");
    Run("c.BrowseEnabled = false");
    EXPECT_EQ(Log(), "paint 1 2|changed BrowseEnabled");
    Run("c.DropButton.ToolTipText = 'Soggetti'");
    EXPECT_EQ(Log(), "tip 0 Soggetti");
    EXPECT_EQ(Text("c.Resize(100, 21).field.width + ' ' + c.Resize(20, 15).field.width"), "70 0");
    EXPECT_EQ(Log(), "paint 0 0|paint 1 2|paint 0 0|paint 1 2");
    // The buttons are scripts' to read and press, not to change otherwise.
    EXPECT_EQ(Text("failure(function(){c.DropButton.Frozen = true;}) + ' ' + c.DropButton.Frozen"),
              "none undefined");
}

TEST_F(KxComboTest, LayoutGivesTheFieldWhatTheButtonsLeave) {
    struct Case {
        double width, height;
        const char* expected;  // field width, drop left, browse left, height
    };
    const Case cases[] = {
        {200, 21, "170 170 185 21"},  {30, 21, "0 0 15 21"},      {20, 15, "0 0 15 15"},
        {100.4, 20.6, "70 70 85 21"}, {100.5, 10, "71 71 86 10"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(
            Text(QStringLiteral("(function(){var a=KxCombo.Layout(%1,%2);return [a.field.width,"
                                "a.drop.left,a.browse.left,a.drop.height].join(' ');})()")
                     .arg(k.width)
                     .arg(k.height)),
            k.expected)
            << k.width << "x" << k.height;
    }
}

TEST_F(KxComboTest, TextAndValueAreOne) {
    Log();
    Run("c.Value = 'Roma'");
    EXPECT_EQ(Log(), "Change|changed Text");
    Run("c.Text = 'Roma'");
    EXPECT_EQ(Log(), "changed Text");
    EXPECT_EQ(Text("c.Value + c.Text"), "RomaRoma");
    Run("c.SelStart = 1; c.SelLength = 2; c.SelText = 'ad'");
    EXPECT_EQ(Text("c.Text"), "Rada");
    // A key handler's change goes back to the field.
    Run("handlers.KeyPress = function (a) { a.KeyAscii = 0; }");
    EXPECT_EQ(Text("c.KeyEvent('KeyPress', {KeyAscii: 65}).KeyAscii"), "0");
}

TEST_F(KxComboTest, MenuItemsAndCount) {
    Run("c.Popup.Append('Poesia', 'POE')");
    EXPECT_EQ(Text("[c.Popup.Count, c.Popup.Caption(0), c.Popup.ItemData(0)].join()"),
              "1,Poesia,POE");
    Run("c.Popup.Clear()");
    // Item 0 stays as it was until the next Append.
    EXPECT_EQ(Text("[c.Popup.Count, c.Popup.Caption(0)].join()"), "0,Poesia");
    Run("c.Popup.Append('A'); c.Popup.Append('B', 2, false, true); c.Popup.Append('C', 'c')");
    EXPECT_EQ(Text("[c.Popup.Count, c.Popup.Caption(2), c.Popup.ItemData(0), c.Popup.Enabled(0),"
                   "c.Popup.Checked(0), c.Popup.ItemData(1), c.Popup.Enabled(1), "
                   "c.Popup.Checked(1)].join()"),
              "3,C,,true,false,2,false,true");
    Run("c.Popup.Caption(1, 'Bis'); c.Popup.Checked(1, false)");
    EXPECT_EQ(Text("c.Popup.Caption(1) + c.Popup.Checked(1)"), "Bisfalse");
    EXPECT_EQ(Text("failure(function(){c.Popup.Caption(3);})"), "340");
    EXPECT_EQ(Text("failure(function(){c.Popup.Caption(40000);})"), "6");
    EXPECT_EQ(Text("failure(function(){c.Popup.Append('x', null);})"), "94");
    EXPECT_EQ(Text("c.Popup.Count"), "3");
}

TEST_F(KxComboTest, ChoiceByListIndex) {
    // A menu no script filled.
    Run("c.ListIndex = 0");
    EXPECT_EQ(Text("[c.ListIndex, c.Text, c.ItemData].join()"), "0,###,");
    Run("c.Popup.Clear(); c.Popup.Append('Poesia italiana', 'POE'); c.Popup.Append('Roma', 'ROM')");
    Log();
    Run("handlers.DropClick = function (a) { log.push([a.Index, a.Value, a.ItemData, "
        "a.Cancel].join()); }");
    Run("c.ListIndex = 1");
    EXPECT_EQ(Log(), "DropClick|1,Roma,ROM,false|Change");
    EXPECT_EQ(Text("[c.ListIndex, c.Text, c.ItemData].join()"), "1,Roma,ROM");
    // Refused.
    Run("handlers.DropClick = function (a) { a.Cancel = true; }; c.ListIndex = 0");
    EXPECT_EQ(Text("[c.ListIndex, c.Text, c.ItemData].join()"), "1,Roma,ROM");
    // The handler's text stands, the item's data is kept.
    Run("handlers.DropClick = function (a) { a.Value = 'Poesia'; }; c.ListIndex = 0");
    EXPECT_EQ(Text("[c.ListIndex, c.Text, c.ItemData].join()"), "0,Poesia,POE");
    // None.
    Run("handlers.DropClick = function (a) { log.push([a.Index, a.Value, a.ItemData].join()); }");
    Log();
    Run("c.ListIndex = -1");
    EXPECT_EQ(Log(), "DropClick|-1,,|Change");
    EXPECT_EQ(Text("[c.ListIndex, c.Text, c.ItemData].join()"), "-1,,");
    // No such item, or out of range: an error and no change.
    EXPECT_EQ(Text("failure(function(){c.ListIndex = 5;})"), "340");
    EXPECT_EQ(Text("failure(function(){c.ListIndex = 70000;})"), "6");
    EXPECT_EQ(Text("failure(function(){c.ListIndex = 'due';})"), "13");
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(Text("c.ListIndex"), "-1");
}

TEST_F(KxComboTest, DropButtonShowsTheMenuAndChooses) {
    Run("c.Popup.Clear(); c.Popup.Append('Poesia', 'POE'); c.Popup.Append('Roma', 'ROM', false)");
    Log();
    Run("c.DropDown(true)");
    EXPECT_EQ(Log(), "paint 0 1");
    EXPECT_EQ(
        Text("menuShown.map(function (i) { return i.Caption + (i.Enabled ? '' : '-'); }).join()"),
        "Poesia,Roma-");
    // The release while the menu is up belongs to the menu.
    Run("c.DropUp()");
    Run("menuDone(0)");
    EXPECT_EQ(Log(), "paint 0 0|DropClick|Change");
    EXPECT_EQ(Text("c.Text + c.ItemData"), "PoesiaPOE");
    Run("c.DropUp()");
    EXPECT_EQ(Log(), "paint 0 0");
    // Dismissed, or a disabled item: no choice.
    Run("c.DropDown(true); menuDone(-1); c.DropDown(true); menuDone(1)");
    EXPECT_EQ(Log(), "paint 0 1|paint 0 0|paint 0 1|paint 0 0");
    // Another button, a disabled drop button, a disabled control: nothing.
    Run("menuShown = null; c.DropDown(false); c.DropEnabled = false; c.DropDown(true);"
        "c.DropEnabled = true; c.Enabled = false; c.DropDown(true)");
    EXPECT_EQ(Text("menuShown"), "null");
}

TEST_F(KxComboTest, BrowseButtonCallsTheServer) {
    Run("c.BrowseName = 'SUBJECTS'; c.Id = 'FV02'; c.Text = 'Roma'");
    // No server: the event alone.
    Log();
    Run("c.BrowseDown(true)");
    EXPECT_EQ(Log(), "paint 1 1|BrowseClick|paint 1 0");
    EXPECT_EQ(Text("created.length"), "0");

    // The handler's text and names go to the server; an answer of False keeps the text.
    Run("c.BrowseServer = 'QRove.qClient';"
        "handlers.BrowseClick = function (a) { a.Value = 'Roma - Romanzi'; c.BrowseName = "
        "'TITLES'; }");
    Log();
    Run("c.BrowseDown(true)");
    EXPECT_EQ(Log(), "paint 1 1|BrowseClick|changed BrowseName|paint 1 0|Change|released");
    EXPECT_EQ(Text("JSON.stringify(calls)"), R"([["TITLES","FV02","Roma - Romanzi"]])");
    EXPECT_EQ(Text("c.Text"), "Roma - Romanzi");
    Run("c.BrowseUp()");
    EXPECT_EQ(Log(), "paint 1 0");

    // Cancelled: no call, the handler's text is not kept.
    Run("calls = []; handlers.BrowseClick = function (a) { a.Value = 'x'; a.Cancel = true; };"
        "c.BrowseDown(true)");
    EXPECT_EQ(Text("calls.length + c.Text"), "0Roma - Romanzi");

    // The server failed (True): the text stays.
    Run("handlers.BrowseClick = function (a) { a.Value = 'y'; }; serverAnswer = true; "
        "c.BrowseDown(true)");
    EXPECT_EQ(Text("calls.length + c.Text"), "1Roma - Romanzi");
    EXPECT_EQ(Text("errors.length"), "0");

    // Another button, a disabled browse button: nothing.
    Run("calls = []; c.BrowseDown(false); c.BrowseEnabled = false; c.BrowseDown(true)");
    EXPECT_EQ(Text("calls.length"), "0");
}

TEST_F(KxComboTest, BrowseErrorsReachTheContainerNotTheReader) {
    Run("c.Text = 'Roma'; c.BrowseName = 'SUBJECTS'; handlers.BrowseClick = function (a) { a.Value "
        "= 'z'; }");
    Run("c.BrowseServer = 'Nowhere.Server'; c.BrowseDown(true)");
    Run("c.BrowseServer = 'QRove.qClient'; serverFails = true; c.BrowseDown(true)");
    Run("server.OpenBrowse = undefined; c.BrowseDown(true)");
    EXPECT_EQ(Text("errors.join('|')"),
              "429 can't create object|20016 no index|438 Object doesn't support this property or "
              "method");
    EXPECT_EQ(Text("c.Text"), "Roma");
    // Painted normal again every time.
    EXPECT_EQ(Text("c.BrowseButton.Value"), "true");
    Log();
    Run("c.BrowseUp()");
    EXPECT_EQ(Log(), "paint 1 0");
}

TEST_F(KxComboTest, WrongValuesFailTheMember) {
    const std::pair<const char*, const char*> cases[] = {
        {"c.PasswordChar = 'ab'", "380"}, {"c.MaxLength = -5", "380"},
        {"c.Enabled = 'forse'", "13"},    {"c.ItemData = 'x'", "383"},
        {"c.Text = null", "94"},          {"c.BackColor = -1", "6"},
    };
    for (const auto& [code, number] : cases)
        EXPECT_EQ(Text(QStringLiteral("failure(function(){%1;})").arg(QLatin1String(code))), number)
            << code;
    EXPECT_EQ(Text("c.PasswordChar + c.MaxLength + c.Enabled"), "0true");
}

}  // namespace
