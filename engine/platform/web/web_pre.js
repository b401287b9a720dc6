// Saved progress lives in the browser's IndexedDB, mounted at /persist and
// read in before the game starts. The game's file store writes there as on
// the desktop (temporary file, then a rename over the old one); each rename
// is copied to IndexedDB in one transaction, so the browser keeps the old
// file or the new one, never a torn one.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  FS.mkdir('/persist');
  FS.mount(IDBFS, {}, '/persist');
  var ready = false, running = false, again = false;
  var save = function() {
    if (!ready) return;
    if (running) { again = true; return; }
    running = true;
    FS.syncfs(false, function(err) {
      running = false;
      if (err) console.warn('progress: cannot save to the browser storage: ' + err);
      if (again) { again = false; save(); }
    });
  };
  var rename = FS.rename;
  FS.rename = function(from, to) {
    rename(from, to);
    if (String(to).indexOf('/persist/') === 0) save();
  };
  addRunDependency('perch-progress');
  FS.syncfs(true, function(err) {
    if (err) console.warn('progress: cannot read the browser storage: ' + err);
    ready = true;
    removeRunDependency('perch-progress');
  });
});
