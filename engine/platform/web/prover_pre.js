// The Web Worker side of the page's prover (app/prover_main.cpp): the page
// posts {type: "start", text, packs} (packs: the game's file packages the
// prover needs, as Module.perchPacks lists them); the worker fetches them
// (from the browser's cache or the service worker, where the page has them
// already), writes their files, and proves the level. Its answers are the
// program's messages; a package that cannot be fetched ends it with
// {type: "failed", why}.
Module['noInitialRun'] = true;
var PerchProverJob = {
  started: null,  // the start message, until the program can take it
  ready: false,   // the program is loaded
  files: null,    // the packages' files are written
  run: function() {
    var job = PerchProverJob;
    if (!job.ready || !job.started || !job.files) return;
    var text = job.started.text;
    job.started = null;
    var size = lengthBytesUTF8(text) + 1, at = Module['_malloc'](size);
    stringToUTF8(text, at, size);
    try {
      Module['_perch_prover_run'](at);
    } finally {
      Module['_free'](at);
    }
  },
  fetchPacks: function(packs) {
    return Promise.all(packs.map(function(pack) {
      return fetch(pack.url).then(function(response) {
        if (!response.ok) throw new Error(pack.url + ': HTTP ' + response.status);
        return response.arrayBuffer();
      }).then(function(buffer) {
        if (buffer.byteLength !== pack.size) throw new Error(pack.url + ': ' + buffer.byteLength + ' bytes');
        return { pack: pack, bytes: new Uint8Array(buffer) };
      });
    }));
  },
};

self.onmessage = function(e) {
  var m = e.data;
  if (!m || m.type !== 'start') return;
  PerchProverJob.started = m;
  PerchProverJob.fetchPacks(m.packs || []).then(function(got) {
    PerchProverJob.files = got;
    var write = function() {
      got.forEach(function(g) {
        g.pack.files.forEach(function(f) {
          var path = f[0], dir = path.substring(0, path.lastIndexOf('/'));
          if (dir) FS.mkdirTree(dir);
          FS.writeFile(path, g.bytes.subarray(f[1], f[1] + f[2]));
        });
      });
      PerchProverJob.run();
    };
    if (PerchProverJob.ready) write();
    else PerchProverJob.write = write;
  }, function(err) {
    postMessage({ type: 'failed', why: String(err && err.message || err) });
  });
};

Module['onRuntimeInitialized'] = function() {
  PerchProverJob.ready = true;
  if (PerchProverJob.write) PerchProverJob.write();
};
