// The program's public classes for the scripts of its own pages, over the page's web channel.
//
//   QRove.create("QRove.qClient").then(function (client) { ... });
//
// Every member keeps its name and returns a promise. The promise resolves to an answer object:
// "result" holds what the member returned, and each by-reference argument the member wrote is
// there under its own name (answer.KeyValue, answer.Occs). A property is read by calling it
// without arguments and set by calling it with one. Objects the program hands back (browses,
// record sets) live until the page goes or their close() is called. A call that the program
// cannot run now (a search is under way) rejects with an Error whose "busy" is true.
(function () {
  'use strict';
  if (window.QRove) return;
  var OBJECT_KEY = '$qrove';
  var ID = typeof Symbol === 'function' ? Symbol('qrove-id') : '__qroveId';
  var channel = null;

  // The channel's object; the transport may be installed a moment after the document starts.
  function connect() {
    if (channel) return channel;
    channel = new Promise(function (resolve, reject) {
      var tries = 40;
      (function attempt() {
        if (typeof qt !== 'undefined' && qt.webChannelTransport && typeof QWebChannel === 'function') {
          new QWebChannel(qt.webChannelTransport, function (ch) {
            if (ch.objects && ch.objects.qrove) resolve(ch.objects.qrove);
            else reject(new Error('QRove: no channel on this page'));
          });
        } else if (--tries > 0) {
          setTimeout(attempt, 25);
        } else {
          reject(new Error('QRove: no channel on this page'));
        }
      })();
    });
    return channel;
  }

  function failure(answer) {
    var e = new Error(answer && answer.error ? answer.error : 'QRove: no answer');
    e.busy = !!(answer && answer.busy);
    return e;
  }

  function toWire(value) {
    if (value && (typeof value === 'object' || typeof value === 'function') && value[ID] !== undefined) {
      var ref = {};
      ref[OBJECT_KEY] = value[ID];
      return ref;
    }
    if (value === undefined) return null;
    if (typeof ArrayBuffer !== 'undefined' && ArrayBuffer.isView && ArrayBuffer.isView(value))
      return Array.prototype.slice.call(value);
    if (Array.isArray(value)) return value.map(toWire);
    return value;
  }

  function fromWire(value) {
    if (value && typeof value === 'object' && !Array.isArray(value) && value[OBJECT_KEY] !== undefined)
      return proxy(value[OBJECT_KEY], value['class']);
    if (Array.isArray(value)) return value.map(fromWire);
    return value;
  }

  function invoke(id, member, args) {
    return connect().then(function (q) {
      return new Promise(function (resolve, reject) {
        q.call(id, member, args.map(toWire), function (answer) {
          if (!answer || !answer.ok) { reject(failure(answer)); return; }
          var result = {};
          var out = answer.out || {};
          Object.keys(out).forEach(function (name) { result[name] = fromWire(out[name]); });
          result.result = fromWire(answer.result);
          resolve(result);
        });
      });
    });
  }

  var proxies = {};
  function proxy(id, className) {
    if (proxies[id]) return proxies[id];
    var p = new Proxy({}, {
      get: function (target, name) {
        if (name === ID) return id;
        if (typeof name !== 'string' || name === 'then' || name === 'toJSON') return undefined;
        if (name === 'className') return className;
        if (name === 'close')
          return function () {
            delete proxies[id];
            return connect().then(function (q) {
              return new Promise(function (resolve) { q.release(id, function () { resolve(); }); });
            });
          };
        return function () { return invoke(id, name, Array.prototype.slice.call(arguments)); };
      },
      set: function () { return false; }
    });
    proxies[id] = p;
    return p;
  }

  window.QRove = Object.freeze({
    // An object of the class named, as the program's own ("QRove.qClient").
    create: function (progId) {
      return connect().then(function (q) {
        return new Promise(function (resolve, reject) {
          q.create(progId, function (answer) {
            if (!answer || !answer.ok) reject(failure(answer));
            else resolve(fromWire(answer.result));
          });
        });
      });
    },
    // Resolves when the page has the channel, rejects when it has none.
    ready: function () { return connect().then(function () { return true; }); }
  });
})();
