// The first page's search box and the search page that runs its words. The first page's box
// sends its words to the search page (the box takes no focus of its own: the page's find, FIND,
// searches the page from the top); there the cursor waits in the first field, the program
// completes the form (its field lists), and the first page's words are searched in the titles
// and, with OR, in the authors.
var QuickSearch = {
  key: 'qrove.quicksearch',

  box: function () {
    var box = document.getElementById('QUICK');
    document.forms.QUICKSEARCH.addEventListener('submit', function (e) {
      e.preventDefault();
      var words = box.value.trim();
      if (!words) return;
      try { sessionStorage.setItem(QuickSearch.key, words); } catch (err) {}
      location.href = 'DVQ:QUERY=SIMPLE';
    });
  },

  page: function () {
    document.getElementsByName('FV01')[0].focus();
    window.addEventListener('load', function () {
      if (!window.QRove) return;
      QRove.create('QRove.qClient').then(function (client) {
        return client.CompleteDocument(2);
      }).then(function () {
        var words = null;
        try {
          words = sessionStorage.getItem(QuickSearch.key);
          sessionStorage.removeItem(QuickSearch.key);
        } catch (err) {}
        if (!words) return;
        var form = document.forms.QUERYFORM;
        form.FV01.value = words;
        form.FV02.value = words;
        form.BL02[1].checked = true;
        form.FV02.dispatchEvent(new Event('change', {bubbles: true}));
        form.dispatchEvent(new Event('submit', {bubbles: true, cancelable: true}));
      }).catch(function () {});
    });
  }
};
