// The page's start before the game runs: its files, its saved progress and
// its one game across tabs.
//
// Files. The game's files come in packages (site.py makes them from
// packaging/web/packs.txt; Module.perchPacks lists them): "core" before the
// game starts (its download starts with this script, beside the code's), every
// other one but "music" once the first frame is drawn (a level opened before
// its art has come waits in a loading view), "music" at the first touch, when
// sound may start. A package that cannot be fetched is not a dead end: the
// page says so (Module.onPerchPackFailed; the levels' only while a level waits
// for them) with a button that tries again, and every failed package is tried
// again by itself when the browser comes back online.
//
// Saved progress lives in the browser's IndexedDB, mounted at /persist and
// read in before the game starts. The game's file store writes there as on
// the desktop (temporary file, then a rename over the old one); each rename
// is copied to IndexedDB in one transaction, so the browser keeps the old
// file or the new one, never a torn one. The game's win waits until the copy
// has landed or failed; one that fails (the storage full, broken) says so in
// a line over the game, and is tried again with the next save, when the page
// goes out of sight and when it is left. A broken entry in the database is
// set aside as a corrupt file is. Storage cleared under the game (the site's
// data deleted) is made anew by the next save, from the progress in memory.
//
// One game across tabs. Each page has its own copy of the files in memory,
// so two pages saving at once would write over each other's progress. A
// page plays only while it holds the lock "perch-progress", and the page
// opened last wins: it asks the holder over the channel "perch" to hand the
// game over (the holder stops its game, lets its last save reach IndexedDB,
// saves no more and lets go), and takes the lock by force when no answer
// comes (a frozen background tab gives none). Then it reads the progress
// afresh. Without Web Locks (plain http from another host than localhost,
// an old browser) the same hand-over goes by the messages alone. The page
// that gave the game away says so when it is seen again, and its button
// takes the game back (a fresh start of that page).
//
// A replay (?replay) plays against a scratch store (Module.perchScratch):
// no IndexedDB, no lock, nothing taken from another tab.
var PerchPacks = {
  downloads: {},  // package name -> its bytes, on their way
  loads: {},      // package name -> its files written
  got: {},        // package name -> bytes come so far
  ready: {},
  failed: {},
  awaited: false,  // a scene waits for the levels' files (the loading view)
  listeners: [],   // called as each package's files are in
  arrivals: 0,  // packages written so far (the game looks again for sharper pictures)
  scale: 1,     // the pictures' scale the game asked for
  byName: function(name) {
    return (Module['perchPacks'] || []).filter(function(p) { return p.name === name; })[0];
  },
  // The game's file `file` (a name such as "music.mp3", found at the end of
  // a page path): its package and its path in the page's file system, or null.
  find: function(file) {
    var want = '/' + file, packs = Module['perchPacks'] || [];
    for (var i = 0; i < packs.length; i++)
      for (var j = 0; j < packs[i].files.length; j++) {
        var path = packs[i].files[j][0];
        if (path.slice(-want.length) === want) return { pack: packs[i], path: path };
      }
    return null;
  },
  // A package's bytes, fetched once. A failed download is tried again a few
  // times (a phone's line drops).
  download: function(name) {
    if (PerchPacks.downloads[name]) return PerchPacks.downloads[name];
    var pack = PerchPacks.byName(name);
    var attempt = function(tries) {
      PerchPacks.got[name] = 0;
      return fetch(pack.url).then(function(response) {
        if (!response.ok) throw new Error('HTTP ' + response.status);
        if (!response.body || !response.body.getReader) return response.arrayBuffer();
        var reader = response.body.getReader(), parts = [], size = 0;
        var next = function() {
          return reader.read().then(function(step) {
            if (step.done) {
              var all = new Uint8Array(size), at = 0;
              parts.forEach(function(p) { all.set(p, at); at += p.length; });
              return all.buffer;
            }
            parts.push(step.value);
            size += step.value.length;
            PerchPacks.got[name] = size;
            if (name === 'core' && Module['setStatus'])
              Module['setStatus']('Downloading data... (' + size + '/' + pack.size + ')');
            return next();
          });
        };
        return next();
      }).then(function(buffer) {
        if (buffer.byteLength !== pack.size)
          throw new Error(buffer.byteLength + ' bytes instead of ' + pack.size);
        return new Uint8Array(buffer);
      }).catch(function(err) {
        if (tries <= 1) throw err;
        return new Promise(function(wait) { setTimeout(wait, 2000); }).then(function() {
          return attempt(tries - 1);
        });
      });
    };
    PerchPacks.downloads[name] = attempt(4);
    return PerchPacks.downloads[name];
  },
  // Fetches a package and writes its files; resolves when they are in.
  load: function(name) {
    if (PerchPacks.loads[name]) return PerchPacks.loads[name];
    var pack = PerchPacks.byName(name);
    if (!pack) return Promise.resolve();
    delete PerchPacks.failed[name];
    PerchPacks.loads[name] = PerchPacks.download(name).then(function(bytes) {
      return PerchPacks.write(bytes, pack.files, name !== 'core');
    }).then(function() {
      delete PerchPacks.downloads[name];  // (its bytes are in the files now)
      PerchPacks.got[name] = pack.size;
      PerchPacks.ready[name] = true;
      PerchPacks.arrivals++;
      // The service worker keeps a 2x set once a page has it (a 1x page
      // never fetches those megabytes).
      if (pack.scale && navigator.serviceWorker) navigator.serviceWorker.ready.then(function(reg) {
        if (reg.active) reg.active.postMessage({keep: new URL(pack.url, location.href).href});
      }, function() {});
      if (Module['onPerchPackLoaded']) Module['onPerchPackLoaded'](name);
      PerchPacks.listeners.forEach(function(f) { f(name); });
    }, function(err) {
      console.error('the game\'s files "' + pack.url + '" could not be fetched: ' + err.message);
      delete PerchPacks.downloads[name];
      delete PerchPacks.loads[name];
      PerchPacks.failed[name] = true;
      PerchPacks.tell(name);
      throw err;
    });
    return PerchPacks.loads[name];
  },
  // Says that a package could not be fetched, with a way to try again: the
  // core and the music at once, the levels' files when a level waits for
  // them (the sharper pictures' are tried again unsaid: the game plays on
  // with the others).
  tell: function(name) {
    if (!PerchPacks.failed[name] || !Module['onPerchPackFailed']) return;
    var later = PerchPacks.later().some(function(p) { return p.name === name; });
    if (name !== 'core' && name !== 'music' && !(later && PerchPacks.awaited)) return;
    Module['onPerchPackFailed'](name, function() { return PerchPacks.load(name).catch(function() {}); });
  },
  // Writes a package's files into the page's file system. The core is written
  // at once (nothing runs yet); a package that comes while the game runs is
  // written a few milliseconds at a time, so that the frames go on: all of
  // the levels' art at once held a slow phone's title still for 0.2 s.
  write: function(bytes, files, sliced) {
    return new Promise(function(done) {
      var i = 0;
      var slice = function() {
        var until = performance.now() + 4;
        while (i < files.length && (!sliced || performance.now() < until)) {
          var f = files[i++], path = f[0], dir = path.substring(0, path.lastIndexOf('/'));
          if (dir) FS.mkdirTree(dir);
          FS.writeFile(path, bytes.subarray(f[1], f[1] + f[2]));
        }
        if (i < files.length) setTimeout(slice, 0);
        else done();
      };
      slice();
    });
  },
  // The packages a level needs: every one but the core, the music and the
  // pictures' 2x sets (the game plays on with the 1x ones).
  later: function() {
    return (Module['perchPacks'] || []).filter(function(p) {
      return p.name !== 'core' && p.name !== 'music' && !p.scale;
    });
  },
  // The game shows its pictures at more than 1.2 device pixels per design
  // unit: the 2x sets, once the title shows and the levels have come (a
  // level needs those; sharper pictures can wait), replacing the 1x ones as
  // they come. Asked for at every frame; fetched once.
  wantScale: function(scale) {
    if (scale <= PerchPacks.scale) return;
    PerchPacks.scale = scale;
    var fetch = function() {
      var later = PerchPacks.later().map(function(p) { return PerchPacks.load(p.name); });
      Promise.all(later).then(function() {
        (Module['perchPacks'] || []).forEach(function(p) {
          if (p.scale === scale) PerchPacks.load(p.name).catch(function() {});
        });
      }, function() {});
    };
    if (Module['perchFirstFrame']) fetch();
    else PerchPacks.sharperAfterTitle = fetch;
  },
  loadLater: function() {
    PerchPacks.later().forEach(function(p) { PerchPacks.load(p.name).catch(function() {}); });
  },
  // How much of the later packages has come, 0..1 (1: all of them are in).
  laterProgress: function() {
    var packs = PerchPacks.later(), got = 0, size = 0;
    if (packs.every(function(p) { return PerchPacks.ready[p.name]; })) return 1;
    packs.forEach(function(p) { got += PerchPacks.got[p.name] || 0; size += p.size; });
    return size ? Math.min(0.999, got / size) : 1;
  },
  // A scene begins or ends its wait for the later packages.
  await: function(waiting) {
    PerchPacks.awaited = waiting;
    if (!waiting) {
      if (Module['onPerchPackLoaded']) PerchPacks.later().forEach(function(p) {
        Module['onPerchPackLoaded'](p.name);  // (the loading view's message goes with it)
      });
      return;
    }
    PerchPacks.later().forEach(function(p) { PerchPacks.tell(p.name); });
  },
};

// The title's files come beside the game's code, not after it.
if (PerchPacks.byName('core')) PerchPacks.download('core').catch(function() {});

window.addEventListener('online', function() {
  Object.keys(PerchPacks.failed).forEach(function(name) { PerchPacks.load(name).catch(function() {}); });
});

Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  // The game starts once the core is in (at once, or after a retry).
  addRunDependency('perch-files');
  var started = false;
  PerchPacks.listeners.push(function(name) {
    if (name !== 'core' || started) return;
    started = true;
    removeRunDependency('perch-files');
  });
  PerchPacks.load('core').catch(function() {});
  var shown = Module['onPerchFirstFrame'];
  Module['onPerchFirstFrame'] = function() {
    if (shown) shown();
    PerchPacks.loadLater();
    if (PerchPacks.sharperAfterTitle) PerchPacks.sharperAfterTitle();
    PerchPacks.sharperAfterTitle = null;
  };
});

Module['preRun'].push(function() {
  if (Module['perchScratch']) return;
  FS.mkdir('/persist');
  FS.mount(IDBFS, {}, '/persist');
  var me = Date.now().toString(36) + Math.random().toString(36).slice(2);
  var ready = false, running = false, again = false, stalled = false;
  var leaving = false, release = null, stopping = false, handedOver = false;
  var failed = null;      // why the last copy to IndexedDB failed, or null
  var unreadable = false; // the storage could not be read: nothing is written over it
  var channel = window.BroadcastChannel ? new BroadcastChannel('perch') : null;
  // The page that holds the game writes its name here: a page whose lock
  // was taken by force, thawed later, sees at once that it saves no more.
  var owner = {
    get: function() { try { return localStorage.getItem('perch-owner'); } catch (e) { return null; } },
    take: function() { try { localStorage.setItem('perch-owner', me); } catch (e) {} },
    give: function() { try { if (owner.get() === me) localStorage.removeItem('perch-owner'); } catch (e) {} },
  };
  var mine = function() {
    if (handedOver) return false;
    var who = owner.get();
    if (who === null) owner.take();  // the site's data was cleared: still ours
    return who === null || who === me;
  };
  // Messages to the game's other pages: over the channel, or through
  // localStorage's events in a browser without one.
  var heard = [];
  var send = function(message) {
    message.from = me;
    if (channel) { channel.postMessage(message); return; }
    try {
      localStorage.setItem('perch-message', JSON.stringify(message));
      localStorage.removeItem('perch-message');
    } catch (e) {}
  };
  var hear = function(message) {
    if (message && message.from !== me) heard.forEach(function(f) { f(message); });
  };
  if (channel) channel.onmessage = function(e) { hear(e.data); };
  window.addEventListener('storage', function(e) {
    if (e.key !== 'perch-message' || !e.newValue) return;
    try { hear(JSON.parse(e.newValue)); } catch (err) {}
  });

  // The line "Progress could not be saved" and why, over the game, while
  // copying it to the browser's storage fails; it goes once a copy lands.
  var notice = null;
  var say = function(why) {
    if (!notice && why) {
      notice = document.createElement('div');
      notice.id = 'perch-save-failed';
      notice.setAttribute('role', 'status');
      notice.style.cssText = 'position:fixed;left:50%;transform:translateX(-50%);' +
        'bottom:calc(16px + env(safe-area-inset-bottom, 0px));width:max-content;max-width:88vw;' +
        'padding:8px 18px;border-radius:12px;background:rgba(42,26,12,0.9);color:#FFE7B0;' +
        'text-align:center;white-space:pre-line;font:bold 15px/1.35 sans-serif;' +
        'pointer-events:none;z-index:10';
      document.body.appendChild(notice);
    }
    if (!notice) return;
    notice.textContent = 'Progress could not be saved\n' + why;
    notice.style.display = why ? 'block' : 'none';
  };
  var whyOf = function(err) {
    var name = err && err.name;
    if (name === 'QuotaExceededError') return 'the browser\'s storage is full';
    if (name === 'perch-stalled') return 'the browser\'s storage does not answer';
    if (name === 'perch-unreadable') return 'the browser\'s storage cannot be read';
    return 'the browser\'s storage failed';
  };
  var fail = function(err) {
    var why = whyOf(err);
    if (failed !== why)
      console.error('progress: cannot save to the browser storage: ' + ((err && (err.message || err.name)) || err));
    failed = why;
    say(why);
  };
  var landed = function() {
    if (failed) console.log('progress: saved to the browser storage again');
    failed = null;
    say('');
  };

  // Emscripten's IndexedDB file system (3.1) loses its errors: it reports
  // `this.error` of an arrow function, which is undefined, so a failed write
  // counts as done, and it never hears of an aborted transaction (a write
  // over the quota ends that way), so the copy never ends and none follows.
  // An entry whose timestamp is not a Date makes it throw, and no copy ever
  // completes again. Its reconcile is put right here: every failure is
  // reported, a failed transaction writes nothing, and a broken entry is set
  // aside as "NAME.corrupt-N", like a corrupt file, so reading goes on.
  var getDB = IDBFS.getDB;
  IDBFS.getDB = function(name, callback) {
    getDB(name, function(err, db) { callback(err || (db ? null : new Error('IndexedDB cannot be opened')), db); });
  };
  var getRemoteSet = IDBFS.getRemoteSet;
  IDBFS.getRemoteSet = function(mount, callback) {
    getRemoteSet(mount, function(err, set) {
      callback(err || (set ? null : new Error('IndexedDB cannot be read')), set);
    });
  };
  var timeOf = function(entry) {
    var t = entry && entry['timestamp'];
    return t instanceof Date ? t.getTime() : NaN;
  };
  var usable = function(entry) {
    if (!entry || !(timeOf(entry) >= 0) || typeof entry['mode'] !== 'number') return false;
    if (FS.isDir(entry['mode'])) return true;
    var c = entry['contents'];
    return FS.isFile(entry['mode']) && (ArrayBuffer.isView(c) || typeof c === 'string');
  };
  IDBFS.reconcile = function(src, dst, callback) {
    var create = Object.keys(src.entries).filter(function(key) {
      var other = dst.entries[key];
      return !other || !(timeOf(src.entries[key]) === timeOf(other));
    });
    var remove = Object.keys(dst.entries).filter(function(key) { return !src.entries[key]; });
    if (!create.length && !remove.length) return callback(null);
    var db = src.type === 'remote' ? src.db : dst.db;
    var first = null, reported = false;
    var done = function(err) { if (!reported) { reported = true; callback(err || null); } };
    var transaction, store;
    try {
      transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
      store = transaction.objectStore(IDBFS.DB_STORE_NAME);
    } catch (e) {
      return done(e);
    }
    // The first failure aborts the whole transaction: all of it or nothing.
    var abort = function(err) {
      if (!first) first = err;
      try { transaction.abort(); } catch (e) {}
    };
    transaction.onerror = function(e) { if (!first) first = e.target.error; };
    // (an abort of the browser's own, at the commit over the quota, says why
    // in the transaction's error; one of ours follows the first failure)
    transaction.onabort = function() {
      done(transaction.error || first || new Error('the transaction was aborted'));
    };
    transaction.oncomplete = function() { done(first); };
    var taken = {};
    var setAside = function(path, entry) {
      var n = 1, aside;
      while ((aside = path + '.corrupt-' + n) in src.entries || aside in dst.entries || taken[aside] ||
             FS.analyzePath(aside).exists) n++;
      taken[aside] = true;
      var c = entry && entry['contents'];
      var kept = {
        'timestamp': new Date(),
        'mode': 33188,  // a regular file, rw-r--r--
        'contents': ArrayBuffer.isView(c) ? new Uint8Array(c.buffer, c.byteOffset, c.byteLength)
          : new TextEncoder().encode(typeof c === 'string' ? c : JSON.stringify(entry) || ''),
      };
      console.error('progress: the browser storage\'s entry "' + path + '" is broken; kept aside as "' +
                    aside + '"');
      try {
        store.put(kept, aside);
        store.delete(path);
      } catch (e) {
        return abort(e);
      }
      // The page's copy of the folder holds it too, so that the next save
      // does not take it for a file the game removed.
      IDBFS.storeLocalEntry(aside, kept, function(err) { if (err) abort(err); });
    };
    create.sort().forEach(function(path) {
      if (dst.type === 'local') {
        var req = store.get(path);
        req.onsuccess = function() {
          var entry = req.result;
          if (!usable(entry)) return setAside(path, entry);
          IDBFS.storeLocalEntry(path, entry, function(err) { if (err) setAside(path, entry); });
        };
      } else {
        IDBFS.loadLocalEntry(path, function(err, entry) {
          if (err) return abort(err);
          try { store.put(entry, path); } catch (e) { abort(e); }
        });
      }
    });
    remove.sort().reverse().forEach(function(path) {
      if (dst.type === 'local') {
        IDBFS.removeLocalEntry(path, function(err) { if (err) abort(err); });
      } else {
        try { store.delete(path); } catch (e) { abort(e); }
      }
    });
  };

  // The lock goes once the last save has reached IndexedDB.
  var letGo = function() {
    if ((leaving || handedOver) && !running && release) { release(); release = null; }
  };
  // Copies the progress folder to IndexedDB. The game's win waits for it
  // (Module.perchSavePending): one that does not answer within seconds
  // counts as failed, so the win's panel still comes.
  var save = function(retried) {
    if (!ready) return;
    if (!mine()) { letGo(); return; }
    if (unreadable) { fail({ name: 'perch-unreadable' }); return; }
    if (running) { again = true; return; }
    running = true;
    stalled = false;
    var late = setTimeout(function() { stalled = true; fail({ name: 'perch-stalled' }); }, 5000);
    FS.syncfs(false, function(err) {
      clearTimeout(late);
      running = false;
      stalled = false;
      if (err && !retried) {
        // The database went away under the game (the site's data cleared):
        // open it anew and write the whole progress again.
        delete IDBFS.dbs['/persist'];
        again = false;
        save(true);
        return;
      }
      if (err) fail(err);
      else if (!again) landed();
      if (again) { again = false; save(false); } else { letGo(); }
    });
  };
  Module['perchSavePending'] = function() { return (running || again) && !stalled; };
  var rename = FS.rename;
  FS.rename = function(from, to) {
    rename(from, to);
    if (String(to).indexOf('/persist/') === 0) save(false);
  };
  // A save that failed is tried again when the page goes out of sight, and
  // when it is left.
  document.addEventListener('visibilitychange', function() { if (document.hidden && failed) save(false); });
  var load = function(done, retried) {
    FS.syncfs(true, function(err) {
      if (err && !retried) { delete IDBFS.dbs['/persist']; return load(done, true); }
      if (err) {
        // Nothing is known of what the storage holds: the game plays, and
        // saves nothing over it.
        unreadable = true;
        console.error('progress: cannot read the browser storage: ' + (err.message || err.name || err));
      }
      ready = true;
      done();
    });
  };
  addRunDependency('perch-progress');
  var loaded = function() { removeRunDependency('perch-progress'); };

  // Giving the game away: the game stops (as in the background) so that no
  // win comes after the last save, then the lock goes.
  var handOver = function() {
    if (stopping) return;
    stopping = true;
    Module['perchHandedOver'] = true;
    document.dispatchEvent(new Event('visibilitychange'));  // the game takes it as the background
    if (Module['onPerchHandedOver']) Module['onPerchHandedOver']();
    // A page on screen may be in the middle of a frame that saves: it gets
    // a moment to finish it; a hidden page runs no frames.
    setTimeout(function() { handedOver = true; letGo(); }, document.hidden ? 0 : 300);
  };
  heard.push(function(m) {
    if (m.type !== 'take' || !release) return;
    send({ type: 'taking' });
    handOver();
  });
  window.addEventListener('pagehide', function() {
    if (failed) save(false);
    leaving = true;
    letGo();
  });
  // Back from the browser's page cache without the game: start afresh.
  window.addEventListener('pageshow', function(e) { if (e.persisted) window.location.reload(); });

  if (!(navigator.locks && navigator.locks.request)) {
    // No Web Locks (an old browser, or a page served over plain http from
    // another host than localhost): the same hand-over over the messages.
    // The page that holds the game answers "taking" at once and "released"
    // once its last save is in; one that gives no answer (gone, or frozen in
    // the background) is passed over, and a thawed one sees in "perch-owner"
    // that the game went on elsewhere.
    var claimed = false;
    var claim = function() {
      if (claimed) return;
      claimed = true;
      owner.take();
      load(loaded);
    };
    release = function() {
      if (leaving && !handedOver) owner.give();
      send({ type: 'released' });
    };
    window.addEventListener('storage', function(e) {
      if (e.key === 'perch-owner' && e.newValue && e.newValue !== me && claimed && !stopping) {
        release = null;  // taken: nothing to hand over
        handOver();
      }
    });
    var holder = owner.get();
    if (holder === null || holder === me) return claim();
    var waiting = setTimeout(claim, 500);
    heard.push(function(m) {
      if (claimed) return;
      if (m.type === 'taking') {
        if (Module['setStatus']) Module['setStatus']('Taking the game over from another tab…');
        clearTimeout(waiting);
        waiting = setTimeout(claim, 3000);
      } else if (m.type === 'released') {
        clearTimeout(waiting);
        claim();
      }
    });
    send({ type: 'take' });
    return;
  }

  var granted = function() {
    owner.take();
    return new Promise(function(resolve) {  // held until the page is left or hands over
      release = resolve;
      if (ready) return;
      load(loaded);
    });
  };
  // A lock taken from us by force (we were frozen): we save no more.
  var lost = function(err) {
    if (err && err.name === 'AbortError' && ready) { release = null; handOver(); }
  };
  navigator.locks.request('perch-progress', { ifAvailable: true }, function(lock) {
    if (lock) return granted();
    // Another page has the game: ask it to hand over, and take the lock by
    // force if it does not let go in time.
    if (Module['setStatus']) Module['setStatus']('Taking the game over from another tab…');
    var asking = new AbortController();
    var forced = setTimeout(function() {
      asking.abort();
      navigator.locks.request('perch-progress', { steal: true }, granted).catch(lost);
    }, 3000);
    send({ type: 'take' });
    navigator.locks.request('perch-progress', { signal: asking.signal }, function() {
      clearTimeout(forced);
      return granted();
    }).catch(lost);
  }).catch(lost);
});
