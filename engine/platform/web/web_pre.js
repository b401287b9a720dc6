// Saved progress lives in the browser's IndexedDB, mounted at /persist and
// read in before the game starts. The game's file store writes there as on
// the desktop (temporary file, then a rename over the old one); each rename
// is copied to IndexedDB in one transaction, so the browser keeps the old
// file or the new one, never a torn one.
//
// Each page has its own copy of the files in memory, so two pages saving at
// once could each write over the other's progress. A page therefore plays
// only while it holds the lock "perch-progress": a second tab waits (and says
// so) until the first one is closed, then reads the progress afresh.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  FS.mkdir('/persist');
  FS.mount(IDBFS, {}, '/persist');
  var ready = false, running = false, again = false;
  var leaving = false, release = null;
  // A page that is left lets the next one have the lock, once its last
  // save has reached IndexedDB.
  var letGo = function() {
    if (leaving && !running && release) { release(); release = null; }
  };
  var save = function() {
    if (!ready) return;
    if (running) { again = true; return; }
    running = true;
    FS.syncfs(false, function(err) {
      running = false;
      if (err) console.warn('progress: cannot save to the browser storage: ' + err);
      if (again) { again = false; save(); } else { letGo(); }
    });
  };
  var rename = FS.rename;
  FS.rename = function(from, to) {
    rename(from, to);
    if (String(to).indexOf('/persist/') === 0) save();
  };
  var load = function(done) {
    FS.syncfs(true, function(err) {
      if (err) console.warn('progress: cannot read the browser storage: ' + err);
      ready = true;
      done();
    });
  };
  addRunDependency('perch-progress');
  var loaded = function() { removeRunDependency('perch-progress'); };
  if (!(navigator.locks && navigator.locks.request)) {
    // No Web Locks (an old browser, or a page not served from localhost or https).
    load(loaded);
    return;
  }
  var waiting = setTimeout(function() {
    if (Module['setStatus']) Module['setStatus']('Perch is open in another tab: close it to play here.');
  }, 1000);
  navigator.locks.request('perch-progress', function() {
    clearTimeout(waiting);
    return new Promise(function(resolve) {  // held until the page is left
      release = resolve;
      load(loaded);
    });
  });
  window.addEventListener('pagehide', function() { leaving = true; letGo(); });
  // Back from the browser's page cache without the lock: start afresh.
  window.addEventListener('pageshow', function(e) { if (e.persisted) window.location.reload(); });
});
