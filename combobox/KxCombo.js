// The combo-box control of the query pages (KxComboBox.KxCombo): a one-line edit field with a
// drop button, whose menu the page's script fills, and a browse button, which opens an index of
// the catalogue in the program so that the reader can capture keys from it.
//
// A page holds the control as an object element of type "application/x-kxcombo" whose id
// begins with "KXCB"; its param elements are the control's saved properties (docs/combobox.md).
// The control lives in the page because the page's scripts and the program's query code read and
// write its members synchronously, and DropClick and BrowseClick hand back what their handlers
// changed; the program, reached over the page's channel, draws the button pictures and opens the
// browse. A failing member throws an Error whose "number" is the error's number; the control
// shows nothing and logs nothing.
(function (global) {
  'use strict';
  if (global.KxCombo) return;

  var TYPE = 'application/x-kxcombo';
  // Pixels; the program writes in the width its button pictures have (ComboPainter).
  var BUTTON_WIDTH = @BUTTON_WIDTH@;
  var ERR_OVERFLOW = 6, ERR_TYPE = 13, ERR_NULL = 94, ERR_NO_ITEM = 340, ERR_VALUE = 380,
      ERR_NO_MEMBER = 438;

  function fail(number, description) {
    var e = new Error(description);
    e.number = number;
    return e;
  }

  // Conversions as the control's members take their arguments.
  function toText(v) {
    if (v === undefined) return '';
    if (v === null) throw fail(ERR_NULL, 'Invalid use of Null');
    if (typeof v === 'boolean') return v ? 'True' : 'False';
    if (typeof v === 'object') throw fail(ERR_TYPE, 'Type mismatch');
    return String(v);
  }
  function toNumber(v) {
    if (typeof v === 'number') return v;
    if (typeof v === 'boolean') return v ? -1 : 0;
    if (typeof v === 'string') {
      var t = v.trim();
      if (/^&H[0-9A-F]+&?$/i.test(t)) return parseInt(t.replace(/&$/, '').slice(2), 16);
      if (t !== '' && isFinite(Number(t))) return Number(t);
    }
    throw fail(ERR_TYPE, 'Type mismatch');
  }
  // Whole numbers round half to even, as the original's conversions did.
  function toWhole(v, low, high) {
    var n = toNumber(v), r = Math.round(n);
    if (Math.abs(n % 1) === 0.5 && r % 2 !== 0) r -= 1;
    if (!(r >= low && r <= high)) throw fail(ERR_OVERFLOW, 'Overflow');
    return r;
  }
  function toInt16(v) { return toWhole(v, -32768, 32767); }
  function toLong(v) { return toWhole(v, -2147483648, 2147483647); }
  function toBool(v) {
    if (typeof v === 'boolean') return v;
    if (typeof v === 'string') {
      var t = v.trim().toLowerCase();
      if (t === 'true') return true;
      if (t === 'false') return false;
    }
    return toNumber(v) !== 0;
  }
  // A colour: "&H80000005", a decimal number or "#RRGGBB" (stored the system's way, as BGR).
  function toColor(v) {
    if (typeof v === 'string' && /^#[0-9a-f]{6}$/i.test(v.trim())) {
      var rgb = parseInt(v.trim().slice(1), 16);
      return ((rgb & 0xff) << 16 | (rgb & 0xff00) | (rgb >> 16 & 0xff)) >>> 0;
    }
    var n = toNumber(v);
    if (!(n >= 0 && n <= 0xffffffff) || n % 1 !== 0) throw fail(ERR_OVERFLOW, 'Overflow');
    return n >>> 0;
  }
  function colorText(c) {
    var h = c.toString(16).toUpperCase();
    return '&H' + '00000000'.slice(h.length) + h + '&';
  }
  // A font: {Name, Size (points), Bold, Italic}; its saved form "Name,Size[,Bold][,Italic]".
  function toFont(v) {
    if (v && typeof v === 'object') {
      return Object.freeze({ Name: toText(v.Name), Size: toNumber(v.Size || 0),
                             Bold: !!v.Bold, Italic: !!v.Italic });
    }
    var parts = toText(v).split(',');
    var size = parts.length > 1 ? toNumber(parts[1]) : 0;
    var words = parts.slice(2).map(function (w) { return w.trim().toLowerCase(); });
    return Object.freeze({ Name: parts[0].trim(), Size: size, Bold: words.indexOf('bold') >= 0,
                           Italic: words.indexOf('italic') >= 0 });
  }
  function fontText(f) {
    return f.Name + ',' + f.Size + (f.Bold ? ',Bold' : '') + (f.Italic ? ',Italic' : '');
  }
  function sameFont(a, b) {
    return !!a && !!b && a.Name === b.Name && a.Size === b.Size && a.Bold === b.Bold &&
           a.Italic === b.Italic;
  }

  // The state of one button. Enabled and Value always raise their event when assigned (so the
  // control repaints a button by assigning its Enabled to itself) and are ignored while the
  // control keeps the button frozen; the saved value and the frozen flag are the control's alone.
  function makeButton(raise) {
    var s = { enabled: true, value: false, saved: false, frozen: false, tip: '' };
    var button = Object.create(null);
    Object.defineProperties(button, {
      Enabled: {
        enumerable: true,
        get: function () { return s.enabled; },
        set: function (v) {
          var b = toBool(v);
          if (s.frozen) return;
          s.enabled = b;
          raise('Enabled', b);
        }
      },
      Value: {
        enumerable: true,
        get: function () { return s.value; },
        set: function (v) {
          var b = toBool(v);
          if (s.frozen) return;
          s.value = b;
          raise('Value', b);
        }
      },
      ToolTipText: {
        enumerable: true,
        get: function () { return s.tip; },
        set: function (v) {
          s.tip = toText(v);
          raise('ToolTipText', s.tip);
        }
      }
    });
    return { button: Object.freeze(button), state: s };
  }

  // The menu's item list as scripts see it (the control's Popup). Its count is the number of
  // items appended since creation or the last Clear; item 0 always exists.
  function makePopup(items) {
    var count = 0;
    function item(index) {
      var i = toInt16(index);
      if (!items[i]) throw fail(ERR_NO_ITEM, "Control array element '" + i + "' doesn't exist");
      return items[i];
    }
    function attribute(name, convert) {
      return function (index, value) {
        var it = item(index);
        if (arguments.length < 2) return it[name];
        it[name] = convert(value);
      };
    }
    var popup = Object.create(null);
    popup.Clear = function () {
      items.length = 1;
      count = 0;
    };
    popup.Append = function (caption, itemData, enabled, checked) {
      var n = count;
      if (n + 1 > 32767) throw fail(ERR_OVERFLOW, 'Overflow');
      var entry = { Caption: toText(caption), ItemData: itemData === undefined ? '' : toText(itemData),
                    Enabled: enabled === undefined ? true : toBool(enabled),
                    Checked: checked === undefined ? false : toBool(checked), Visible: true };
      count = n + 1;
      items[n] = entry;
    };
    popup.ItemData = attribute('ItemData', toText);
    popup.Caption = attribute('Caption', toText);
    popup.Enabled = attribute('Enabled', toBool);
    popup.Checked = attribute('Checked', toBool);
    Object.defineProperty(popup, 'Count', { enumerable: true, get: function () { return count; } });
    return Object.freeze(popup);
  }

  // Where the edit field and the buttons go in a control `width` × `height` pixels: the field
  // takes what the two buttons leave, none when they do not fit.
  function Layout(width, height) {
    var h = Math.round(height), t = Math.max(0, Math.round(width - 2 * BUTTON_WIDTH));
    return { field: { left: 0, top: 0, width: t, height: h },
             drop: { left: t, top: 0, width: BUTTON_WIDTH, height: h },
             browse: { left: t + BUTTON_WIDTH, top: 0, width: BUTTON_WIDTH, height: h } };
  }

  // An edit field without a page (scripts run by the program, tests): the text and its
  // attributes, and the Change it raises.
  function PlainField() {
    this.value = '';
    this.backColor = 0x80000005;
    this.foreColor = 0x80000008;
    this.font = null;
    this.locked = false;
    this.maxLength = 0;
    this.passwordChar = '';
    this.enabled = true;
    this.hideSelection = true;
    this.selStart = 0;
    this.selLength = 0;
    this.onChange = function () {};
  }
  PlainField.prototype.getText = function () { return this.value; };
  PlainField.prototype.setText = function (t) {
    if (t === this.value) return;
    this.value = t;
    this.selStart = Math.min(this.selStart, t.length);
    this.selLength = 0;
    this.onChange();
  };
  PlainField.prototype.getSelText = function () {
    return this.value.substr(this.selStart, this.selLength);
  };
  PlainField.prototype.setSelText = function (t) {
    var v = this.value;
    var start = this.selStart;
    this.setText(v.slice(0, start) + t + v.slice(start + this.selLength));
    this.selStart = start + t.length;
  };

  // The control. `field` is its edit field, `host` its container: changed(name) marks the
  // control dirty, raise(event, args) runs the page's handlers (by-reference arguments are the
  // members of `args`), paint(index, state) and tooltip(index, text) show a button,
  // showMenu(items, done) shows the menu and calls done(clicked index or -1) when it closes,
  // createObject(className) makes the browse server, error(e) reports an error that ends a
  // mouse press, ambientFont() and parent() answer for the container, and chosen(), when there
  // is one, hears of each accepted choice.
  function Control(field, host) {
    var self = this;
    var items = [{ Caption: '###', ItemData: '', Enabled: true, Checked: false, Visible: true }];
    var st = {
      listIndex: -1, itemData: '', menuChoice: -1, browseServer: '', browseName: '',
      browseParms: undefined, id: '', enabled: true, mouseIcon: null, mousePointer: 0, font: null,
      menuUp: false
    };
    var drop = makeButton(function (name, v) { buttonEvent(0, name, v); });
    var browse = makeButton(function (name, v) { buttonEvent(1, name, v); });
    var popup = makePopup(items);
    var buttons = [drop, browse];

    function buttonEvent(index, name, v) {
      if (name === 'Enabled') host.paint(index, v ? 0 : 2);
      else if (name === 'Value') {
        if (v) host.paint(index, 1);
        else buttons[index].button.Enabled = buttons[index].button.Enabled;
      } else if (name === 'ToolTipText') host.tooltip(index, v);
    }
    function changed(name) { host.changed(name); }
    function applyEnabled(on) {
      if (on) {
        if (drop.state.frozen) {
          drop.state.frozen = false;
          drop.button.Enabled = drop.state.saved;
          browse.state.frozen = false;
          browse.button.Enabled = browse.state.saved;
        } else {
          drop.button.Enabled = drop.button.Enabled;
          browse.button.Enabled = browse.button.Enabled;
        }
      } else {
        // A second disabling keeps what the first one saved, so enabling again gives the
        // buttons back the states they had before.
        [drop, browse].forEach(function (b) {
          if (b.state.frozen) return;
          b.state.saved = b.button.Enabled;
          b.button.Enabled = false;
          b.state.frozen = true;
        });
      }
      st.enabled = on;
      field.enabled = on;
    }
    function applyFont(f) {
      st.font = f;
      field.font = f;
    }
    function savedEnabled(b) { return b.state.frozen ? b.state.saved : b.button.Enabled; }
    function setButtonFromBag(b, v) {
      b.state.frozen = false;
      b.button.Enabled = v;
    }

    field.onChange = function () { host.raise('Change', {}); };

    function property(name, get, set, notify) {
      Object.defineProperty(self, name, {
        enumerable: true,
        get: get,
        set: set ? function (v) {
          set(v);
          if (notify) changed(name);
        } : function () { throw fail(383, "'" + name + "' property is read-only"); }
      });
    }
    property('BackColor', function () { return field.backColor; },
             function (v) { field.backColor = toColor(v); }, true);
    property('ForeColor', function () { return field.foreColor; },
             function (v) { field.foreColor = toColor(v); }, true);
    property('Enabled', function () { return st.enabled; },
             function (v) { applyEnabled(toBool(v)); }, true);
    property('Font', function () { return field.font; }, function (v) { applyFont(toFont(v)); },
             true);
    property('HideSelection', function () { return field.hideSelection; });
    property('Locked', function () { return field.locked; },
             function (v) { field.locked = toBool(v); }, true);
    property('MaxLength', function () { return field.maxLength; }, function (v) {
      var n = toLong(v);
      if (n < 0) throw fail(ERR_VALUE, 'Invalid property value');
      field.maxLength = n;
    }, true);
    property('MouseIcon', function () { return st.mouseIcon; }, function (v) {
      st.mouseIcon = v === null || v === undefined || v === '' ? null : toText(v);
      host.cursor(st.mousePointer, st.mouseIcon);
    }, true);
    property('MousePointer', function () { return st.mousePointer; }, function (v) {
      st.mousePointer = toInt16(v);
      host.cursor(st.mousePointer, st.mouseIcon);
    }, true);
    property('PasswordChar', function () { return field.passwordChar; }, function (v) {
      var t = toText(v);
      if (t.length > 1) throw fail(ERR_VALUE, 'Invalid property value');
      field.passwordChar = t;
    }, true);
    property('SelLength', function () { return field.selLength; },
             function (v) { field.selLength = Math.max(0, toLong(v)); }, false);
    property('SelStart', function () { return field.selStart; },
             function (v) { field.selStart = Math.max(0, toLong(v)); }, false);
    property('SelText', function () { return field.getSelText(); },
             function (v) { field.setSelText(toText(v)); }, false);
    property('Text', function () { return field.getText(); },
             function (v) { field.setText(toText(v)); }, true);
    property('BrowseButton', function () { return browse.button; });
    property('DropButton', function () { return drop.button; });
    property('Popup', function () { return popup; });
    property('DropEnabled', function () { return drop.button.Enabled; },
             function (v) { drop.button.Enabled = toBool(v); }, true);
    property('BrowseEnabled', function () { return browse.button.Enabled; },
             function (v) { browse.button.Enabled = toBool(v); }, true);
    property('ItemData', function () { return st.itemData; });
    property('Browser', function () { return host.parent(); });
    property('ListIndex', function () { return st.listIndex; }, function (v) { choose(v); }, false);
    property('BrowseServer', function () { return st.browseServer; },
             function (v) { st.browseServer = toText(v); }, true);
    property('BrowseName', function () { return st.browseName; },
             function (v) { st.browseName = toText(v); }, true);
    property('BrowseParms', function () { return st.browseParms === undefined ? '' : st.browseParms; },
             function (v) { st.browseParms = toText(v); }, true);
    property('Value', function () { return field.getText(); },
             function (v) { self.Text = v; }, false);
    property('Id', function () { return st.id; }, function (v) { st.id = toText(v); }, true);

    // The choice of item `v`, from the menu or assigned to ListIndex; DropClick may change the
    // text it gives or refuse it.
    function choose(v) {
      var index = toLong(v), caption = '', data = '';
      if (index >= 0) {
        var it = items[toInt16(index)];
        if (!it) throw fail(ERR_NO_ITEM, "Control array element '" + index + "' doesn't exist");
        caption = it.Caption;
        data = it.ItemData;
      }
      var args = { Index: toInt16(index), Value: caption, ItemData: data, Cancel: false };
      host.raise('DropClick', args);
      if (toBool(args.Cancel)) return;
      st.listIndex = index;
      st.itemData = data;
      field.setText(toText(args.Value));
      if (host.chosen) host.chosen();
    }

    // The saved properties: `bag.read(key, fallback)` gives a key's value or the fallback,
    // `bag.write(key, value, fallback)` keeps a value unless it equals the fallback.
    this.ReadProperties = function (bag) {
      field.backColor = toColor(bag.read('BackColor', 0x80000005));
      field.foreColor = toColor(bag.read('ForeColor', 0x80000008));
      setButtonFromBag(browse, toBool(bag.read('BrowseEnabled', true)));
      setButtonFromBag(drop, toBool(bag.read('DropEnabled', true)));
      applyEnabled(toBool(bag.read('Enabled', true)));
      applyFont(toFont(bag.read('Font', host.ambientFont())));
      field.locked = toBool(bag.read('Locked', false));
      var max = toLong(bag.read('MaxLength', 0));
      if (max < 0) throw fail(ERR_VALUE, 'Invalid property value');
      field.maxLength = max;
      self.MouseIcon = bag.read('MouseIcon', null);
      st.mousePointer = toInt16(bag.read('MousePointer', 0));
      host.cursor(st.mousePointer, st.mouseIcon);
      self.PasswordChar = bag.read('PasswordChar', '');
      field.setText(toText(bag.read('Text', '')));
      st.browseServer = toText(bag.read('BrowseServer', ''));
      st.browseName = toText(bag.read('BrowseName', ''));
      var parms = bag.read('BrowseParms', undefined);
      st.browseParms = parms === undefined ? undefined : toText(parms);
      st.id = toText(bag.read('Id', ''));
    };
    this.WriteProperties = function (bag) {
      bag.write('BackColor', colorText(field.backColor), colorText(0x80000005));
      bag.write('ForeColor', colorText(field.foreColor), colorText(0x80000008));
      bag.write('BrowseEnabled', toText(savedEnabled(browse)), 'True');
      bag.write('DropEnabled', toText(savedEnabled(drop)), 'True');
      bag.write('Enabled', toText(st.enabled), 'True');
      var ambient = host.ambientFont();
      if (field.font && !sameFont(field.font, ambient ? toFont(ambient) : null))
        bag.write('Font', fontText(field.font), undefined);
      bag.write('Locked', toText(field.locked), 'False');
      bag.write('MaxLength', String(field.maxLength), '0');
      bag.write('MouseIcon', st.mouseIcon === null ? '' : st.mouseIcon, '');
      bag.write('MousePointer', String(st.mousePointer), '0');
      bag.write('PasswordChar', field.passwordChar, '');
      bag.write('Text', field.getText(), '');
      bag.write('BrowseServer', st.browseServer, '');
      bag.write('BrowseName', st.browseName, '');
      if (st.browseParms !== undefined) bag.write('BrowseParms', st.browseParms, undefined);
      bag.write('Id', st.id, '');
    };

    // Lays the field and the buttons out for a control `width` × `height` pixels and paints
    // both buttons as they stand, frozen or not.
    this.Resize = function (width, height) {
      var at = Layout(width, height);
      host.place(at);
      host.paint(0, drop.button.Enabled ? 0 : 2);
      host.paint(1, browse.button.Enabled ? 0 : 2);
      return at;
    };

    // Mouse-down on the drop button: its menu, and the choice of the item clicked.
    this.DropDown = function (leftAlone) {
      if (!drop.button.Enabled || !leftAlone || st.menuUp) return;
      drop.button.Value = true;
      st.menuChoice = -1;
      st.menuUp = true;
      var shown = items.map(function (it) { return Object.freeze(Object.assign({}, it)); });
      host.showMenu(shown, function (clicked) {
        st.menuUp = false;
        st.menuChoice = clicked >= 0 && items[clicked] && items[clicked].Enabled ? clicked : -1;
        try {
          drop.button.Enabled = drop.button.Enabled;
          if (st.menuChoice >= 0) choose(st.menuChoice);
        } catch (e) {
          host.error(e);
        }
      });
    };
    this.DropUp = function () {
      if (!st.menuUp && drop.button.Value) drop.button.Value = false;
    };
    this.BrowseUp = function () {
      if (browse.button.Value) browse.button.Value = false;
    };

    // Mouse-down on the browse button: BrowseClick, then the browse server's OpenBrowse with
    // the index, the field's id and the text; a server that answers False has opened the index,
    // and the text it was given stands in the field. The server may answer at once or later (a
    // promise); what fails is reported through host.error, never shown.
    this.BrowseDown = function (leftAlone) {
      if (!browse.button.Enabled || !leftAlone) return;
      browse.button.Value = true;
      var args = { Value: field.getText(), Cancel: false };
      host.raise('BrowseClick', args);
      browse.button.Enabled = browse.button.Enabled;
      if (toBool(args.Cancel) || st.browseServer === '') return;
      var text = toText(args.Value);
      var server = null;
      var release = function () {
        if (server && typeof server.close === 'function') {
          try { server.close(); } catch (e) {}
        }
        server = null;
      };
      var failed = function (e) {
        release();
        host.error(e);
      };
      try {
        later(host.createObject(st.browseServer), function (made) {
          server = made;
          if (!server || typeof server.OpenBrowse !== 'function')
            throw fail(ERR_NO_MEMBER, "Object doesn't support this property or method");
          return later(server.OpenBrowse(st.browseName, st.id, text), function (answer) {
            var result = answer && typeof answer === 'object' && 'result' in answer
                             ? answer.result : answer;
            try {
              if (result === false || result === 0) field.setText(text);
            } finally {
              release();
            }
          }, failed);
        }, failed);
      } catch (e) {
        failed(e);
      }
    };

    // The key events of the edit field: a handler may change the key (0 drops it).
    this.KeyEvent = function (name, args) {
      host.raise(name, args);
      return args;
    };

    Object.freeze(this);
  }

  // Runs `next` on a value now, or on a promise's value when it comes.
  function later(value, next, failed) {
    if (value && typeof value.then === 'function') {
      return value.then(function (v) {
        try {
          return next(v);
        } catch (e) {
          failed(e);
        }
      }, failed);
    }
    return next(value);
  }

  // A bag over a plain object of texts, keys without regard to case.
  function MapBag(values) {
    this.values = values || {};
  }
  MapBag.prototype.find = function (key) {
    var k = Object.keys(this.values).filter(function (n) {
      return n.toLowerCase() === key.toLowerCase();
    });
    return k.length ? k[0] : null;
  };
  MapBag.prototype.read = function (key, fallback) {
    var k = this.find(key);
    return k === null ? fallback : this.values[k];
  };
  MapBag.prototype.write = function (key, value, fallback) {
    if (value !== fallback) this.values[key] = value;
  };

  // ---- The control on a page ----

  // A system colour (&H800000nn) or a BGR colour as CSS.
  var SYSTEM_COLORS = { 5: 'Window', 8: 'WindowText', 15: 'ButtonFace', 18: 'ButtonText',
                        13: 'Highlight', 14: 'HighlightText', 17: 'GrayText' };
  function cssColor(c) {
    if (c >= 0x80000000) return SYSTEM_COLORS[c & 0xff] || 'Window';
    return 'rgb(' + (c & 0xff) + ',' + (c >> 8 & 0xff) + ',' + (c >> 16 & 0xff) + ')';
  }
  var CURSORS = { 0: '', 1: 'default', 2: 'crosshair', 3: 'text', 4: 'default', 5: 'move',
                  6: 'nesw-resize', 7: 'ns-resize', 8: 'nwse-resize', 9: 'ew-resize',
                  10: 'n-resize', 11: 'wait', 12: 'not-allowed', 13: 'progress', 14: 'help',
                  15: 'move' };

  function DomField(input) {
    this.input = input;
    this.backColor = 0x80000005;
    this.foreColor = 0x80000008;
    this.passwordText = '';
    this.fontValue = null;
    this.onChange = function () {};
    var self = this;
    input.addEventListener('input', function () { self.onChange(); });
  }
  DomField.prototype.getText = function () { return this.input.value; };
  DomField.prototype.setText = function (t) {
    if (t === this.input.value) return;
    this.input.value = t;
    this.onChange();
  };
  DomField.prototype.getSelText = function () {
    var i = this.input;
    return i.value.substring(i.selectionStart || 0, i.selectionEnd || 0);
  };
  DomField.prototype.setSelText = function (t) {
    var i = this.input, before = i.value;
    i.setRangeText(t, i.selectionStart || 0, i.selectionEnd || 0, 'end');
    if (i.value !== before) this.onChange();
  };
  Object.defineProperties(DomField.prototype, {
    backColor: {
      get: function () { return this._back; },
      set: function (c) { this._back = c; this.input.style.backgroundColor = cssColor(c); }
    },
    foreColor: {
      get: function () { return this._fore; },
      set: function (c) { this._fore = c; this.input.style.color = cssColor(c); }
    },
    font: {
      get: function () { return this.fontValue; },
      set: function (f) {
        this.fontValue = f;
        if (!f) return;
        this.input.style.fontFamily = f.Name ? JSON.stringify(f.Name) : '';
        this.input.style.fontSize = f.Size > 0 ? f.Size + 'pt' : '';
        this.input.style.fontWeight = f.Bold ? 'bold' : 'normal';
        this.input.style.fontStyle = f.Italic ? 'italic' : 'normal';
      }
    },
    locked: {
      get: function () { return this.input.readOnly; },
      set: function (b) { this.input.readOnly = b; }
    },
    maxLength: {
      get: function () { return this.input.maxLength > 0 ? this.input.maxLength : 0; },
      set: function (n) {
        if (n > 0) this.input.maxLength = n;
        else this.input.removeAttribute('maxlength');
      }
    },
    // The page's password field masks with its own character.
    passwordChar: {
      get: function () { return this.passwordText; },
      set: function (t) { this.passwordText = t; this.input.type = t ? 'password' : 'text'; }
    },
    enabled: {
      get: function () { return !this.input.disabled; },
      set: function (b) { this.input.disabled = !b; }
    },
    hideSelection: { get: function () { return true; } },
    selStart: {
      get: function () { return this.input.selectionStart || 0; },
      set: function (n) { this.input.setSelectionRange(n, n); }
    },
    selLength: {
      get: function () { return (this.input.selectionEnd || 0) - (this.input.selectionStart || 0); },
      set: function (n) {
        var s = this.input.selectionStart || 0;
        this.input.setSelectionRange(s, s + n);
      }
    }
  });

  // The members a page script reaches on the object element.
  var MEMBERS = ['BackColor', 'ForeColor', 'Enabled', 'Font', 'HideSelection', 'Locked',
                 'MaxLength', 'MouseIcon', 'MousePointer', 'PasswordChar', 'SelLength', 'SelStart',
                 'SelText', 'Text', 'BrowseButton', 'DropButton', 'Popup', 'DropEnabled',
                 'BrowseEnabled', 'ItemData', 'Browser', 'ListIndex', 'BrowseServer',
                 'BrowseName', 'BrowseParms', 'Value', 'Id'];

  // The pictures the program paints for each height: six data addresses, 3 × button + state.
  var pictures = {};
  function picturesFor(height, done) {
    var key = String(height);
    if (pictures[key] && pictures[key].ready) { done(pictures[key].urls); return; }
    if (pictures[key]) { pictures[key].waiting.push(done); return; }
    var entry = pictures[key] = { ready: false, urls: [], waiting: [done] };
    if (!global.QRove) return;
    global.QRove.create('KxComboBox.KxCombo').then(function (painter) {
      var calls = [];
      for (var n = 0; n < 6; ++n)
        calls.push(painter.PaintButton(Math.floor(n / 3), n % 3, height));
      return Promise.all(calls).then(function (answers) {
        entry.urls = answers.map(function (a) { return String(a.result || ''); });
        entry.ready = true;
        painter.close();
        entry.waiting.forEach(function (f) { f(entry.urls); });
        entry.waiting = [];
      });
    }).catch(function () {});
  }

  function upgrade(element) {
    if (!element || element.__kxcombo) return element;
    var doc = element.ownerDocument;
    var box = doc.createElement('span');
    box.className = 'kxcombo';
    box.style.cssText = 'display:inline-block;position:relative;vertical-align:middle;';
    var input = doc.createElement('input');
    input.type = 'text';
    input.className = 'kxcombo-field';
    input.style.cssText = 'position:absolute;box-sizing:border-box;margin:0;';
    var images = ['kxcombo-drop', 'kxcombo-browse'].map(function (name) {
      var img = doc.createElement('img');
      img.className = name;
      img.alt = '';
      img.draggable = false;
      img.style.cssText = 'position:absolute;box-sizing:border-box;background:ButtonFace;' +
                          'border:1px outset ButtonFace;user-select:none;';
      box.appendChild(img);
      return img;
    });
    box.insertBefore(input, box.firstChild);
    var width = Number(element.getAttribute('width')) || 200;
    var height = Number(element.getAttribute('height')) || 21;
    box.style.width = width + 'px';
    box.style.height = height + 'px';
    element.style.display = 'none';
    element.parentNode.insertBefore(box, element.nextSibling);

    var states = [0, 0];
    // The page hears of every change of what its form reads of the control as of any field's.
    var live = false;
    var notify = function () {
      if (live) element.dispatchEvent(new Event('change', { bubbles: true }));
    };
    var host = {
      changed: notify,
      chosen: notify,
      raise: function (name, args) {
        element.dispatchEvent(new CustomEvent(name, { detail: args }));
        if (name === 'Change') notify();
      },
      paint: function (index, state) {
        states[index] = state;
        images[index].setAttribute('data-state', String(state));
        var h = Math.round(box.getBoundingClientRect().height) || height;
        picturesFor(h, function (urls) {
          images.forEach(function (img, i) {
            var url = urls[3 * i + states[i]];
            if (url) {
              img.src = url;
              img.style.border = 'none';
              img.style.background = 'none';
            }
          });
        });
      },
      tooltip: function (index, text) { images[index].title = text; },
      place: function (at) {
        [[input, at.field], [images[0], at.drop], [images[1], at.browse]].forEach(function (p) {
          p[0].style.left = p[1].left + 'px';
          p[0].style.top = p[1].top + 'px';
          p[0].style.width = p[1].width + 'px';
          p[0].style.height = p[1].height + 'px';
        });
      },
      cursor: function (pointer, icon) {
        if (pointer === 99 && icon)
          box.style.cursor = 'url(' + JSON.stringify(icon) + '), auto';
        else
          box.style.cursor = CURSORS[pointer] || '';
      },
      showMenu: function (items, done) { openMenu(doc, box, items, done); },
      createObject: function (className) {
        if (!global.QRove) throw fail(429, "ActiveX component can't create object");
        return global.QRove.create(className);
      },
      error: function (e) {
        element.dispatchEvent(new CustomEvent('error', {
          detail: { number: e && e.number !== undefined ? e.number : 0,
                    description: e && e.message ? e.message : String(e) } }));
      },
      ambientFont: function () {
        var cs = global.getComputedStyle(element.parentNode);
        var family = (cs.fontFamily || '').split(',')[0].replace(/["']/g, '').trim();
        var size = Math.round(parseFloat(cs.fontSize || '16') * 0.75 * 100) / 100;
        return { Name: family, Size: size, Bold: Number(cs.fontWeight) >= 600,
                 Italic: cs.fontStyle === 'italic' };
      },
      parent: function () { return doc; }
    };
    var field = new DomField(input);
    var control = new Control(field, host);

    var params = {};
    Array.prototype.forEach.call(element.querySelectorAll('param'), function (p) {
      var name = p.getAttribute('name');
      if (name) params[name] = p.getAttribute('value') || '';
    });
    try {
      control.ReadProperties(new MapBag(params));
    } catch (e) {
      host.error(e);
    }
    control.Resize(width, height);

    images[0].addEventListener('mousedown', function (ev) {
      ev.preventDefault();
      control.DropDown(ev.button === 0 && !ev.shiftKey && !ev.ctrlKey && !ev.altKey);
    });
    images[0].addEventListener('mouseup', function () { control.DropUp(); });
    images[1].addEventListener('mousedown', function (ev) {
      ev.preventDefault();
      control.BrowseDown(ev.button === 0 && !ev.shiftKey && !ev.ctrlKey && !ev.altKey);
    });
    images[1].addEventListener('mouseup', function () { control.BrowseUp(); });
    var shift = function (ev) {
      return (ev.shiftKey ? 1 : 0) | (ev.ctrlKey ? 2 : 0) | (ev.altKey ? 4 : 0);
    };
    input.addEventListener('keydown', function (ev) {
      var a = control.KeyEvent('KeyDown', { KeyCode: ev.keyCode, Shift: shift(ev) });
      if (Number(a.KeyCode) === 0) ev.preventDefault();
    });
    input.addEventListener('keyup', function (ev) {
      control.KeyEvent('KeyUp', { KeyCode: ev.keyCode, Shift: shift(ev) });
    });
    input.addEventListener('keypress', function (ev) {
      var code = ev.charCode || ev.keyCode;
      var a = control.KeyEvent('KeyPress', { KeyAscii: code });
      var now = Number(a.KeyAscii) || 0;
      if (now === code) return;
      ev.preventDefault();
      if (now > 0 && !input.readOnly) field.setSelText(String.fromCharCode(now));
    });

    MEMBERS.forEach(function (name) {
      Object.defineProperty(element, name, {
        configurable: false, enumerable: true,
        get: function () { return control[name]; },
        set: function (v) { control[name] = v; }
      });
    });
    // The program's query page code writes a captured text into "value", as into any field.
    Object.defineProperty(element, 'value', {
      configurable: false,
      get: function () { return control.Value; },
      set: function (v) { control.Value = v; }
    });
    Object.defineProperty(element, '__kxcombo', { value: true });
    live = true;
    return element;
  }

  // The drop-down menu: the items in order, with check marks and the disabled look, under the
  // control and at least as wide as it, as a list drops from its field; a click on an enabled
  // item chooses it, a click elsewhere or Escape dismisses it.
  function openMenu(doc, under, items, done) {
    var cover = doc.createElement('div');
    cover.className = 'kxcombo-cover';
    cover.style.cssText = 'position:fixed;left:0;top:0;right:0;bottom:0;z-index:2147483646;';
    var list = doc.createElement('div');
    list.className = 'kxcombo-menu';
    list.setAttribute('role', 'menu');
    var r = under.getBoundingClientRect();
    list.style.cssText = 'position:fixed;z-index:2147483647;background:Menu;color:MenuText;' +
                         'border:1px outset ButtonFace;padding:2px 0;min-width:8em;' +
                         'box-shadow:2px 2px 3px rgba(0,0,0,0.3);';
    list.style.left = Math.round(r.left) + 'px';
    list.style.top = Math.round(r.bottom) + 'px';
    list.style.minWidth = Math.round(r.width) + 'px';
    list.style.boxSizing = 'border-box';
    var closed = false;
    function close(choice) {
      if (closed) return;
      closed = true;
      doc.removeEventListener('keydown', onKey, true);
      cover.remove();
      list.remove();
      done(choice);
    }
    // The keyboard as in a system menu: the arrows, Home and End move the highlight over the
    // enabled items, Enter chooses the highlighted one, Escape dismisses the menu.
    var rows = [];
    var current = -1;
    function highlight(at) {
      rows.forEach(function (row, n) {
        row.style.background = n === at ? 'Highlight' : '';
        row.style.color = n === at ? 'HighlightText' : '';
      });
      current = at;
    }
    function onKey(ev) {
      if (ev.key === 'Escape') {
        ev.preventDefault();
        close(-1);
      } else if (ev.key === 'ArrowDown' || ev.key === 'ArrowUp' || ev.key === 'Home' ||
                 ev.key === 'End') {
        ev.preventDefault();
        ev.stopPropagation();
        if (!rows.length) return;
        var at = ev.key === 'Home' ? 0 : ev.key === 'End' ? rows.length - 1 :
                 current < 0 ? (ev.key === 'ArrowDown' ? 0 : rows.length - 1) :
                 Math.max(0, Math.min(rows.length - 1, current + (ev.key === 'ArrowDown' ? 1 : -1)));
        highlight(at);
      } else if (ev.key === 'Enter') {
        ev.preventDefault();
        ev.stopPropagation();
        if (current >= 0) close(Number(rows[current].getAttribute('data-index')));
      }
    }
    items.forEach(function (it, i) {
      if (!it.Visible) return;
      var row = doc.createElement('div');
      row.className = 'kxcombo-item';
      row.setAttribute('role', 'menuitem');
      row.setAttribute('data-index', String(i));
      row.style.cssText = 'padding:2px 1.5em 2px 1.5em;white-space:nowrap;position:relative;' +
                          'cursor:default;';
      row.textContent = it.Caption;
      if (it.Checked) {
        var mark = doc.createElement('span');
        mark.textContent = '\u2713';
        mark.style.cssText = 'position:absolute;left:0.4em;';
        row.insertBefore(mark, row.firstChild);
      }
      if (!it.Enabled) {
        row.setAttribute('aria-disabled', 'true');
        row.style.color = 'GrayText';
      } else {
        var place = rows.length;
        rows.push(row);
        row.addEventListener('mouseenter', function () {
          highlight(place);
        });
        row.addEventListener('mouseleave', function () {
          highlight(-1);
        });
        row.addEventListener('click', function (ev) {
          ev.stopPropagation();
          close(i);
        });
      }
      list.appendChild(row);
    });
    cover.addEventListener('mousedown', function (ev) {
      ev.preventDefault();
      close(-1);
    });
    doc.addEventListener('keydown', onKey, true);
    doc.body.appendChild(cover);
    doc.body.appendChild(list);
    // Kept inside the window, as a system menu would be.
    var room = doc.documentElement.clientWidth - list.offsetWidth;
    if (list.offsetLeft > room) list.style.left = Math.max(0, room) + 'px';
    return list;
  }

  function upgradeAll(doc) {
    Array.prototype.forEach.call(doc.querySelectorAll('object[type]'), function (e) {
      if (String(e.getAttribute('type')).toLowerCase() === TYPE) upgrade(e);
    });
  }

  global.KxCombo = Object.freeze({
    Control: Control,
    PlainField: PlainField,
    MapBag: MapBag,
    Layout: Layout,
    upgrade: upgrade
  });

  if (typeof document !== 'undefined' && document.addEventListener) {
    if (document.readyState === 'loading')
      document.addEventListener('DOMContentLoaded', function () { upgradeAll(document); });
    else
      upgradeAll(document);
  }
})(typeof window !== 'undefined' ? window : this);
