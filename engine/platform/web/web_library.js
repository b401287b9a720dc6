// The page side of the browser backend (engine/platform/web): the canvas,
// pointer and page events, the wait for the next animation frame, and Web
// Audio. Linked into the game with --js-library.
var PerchWebLibrary = {
  $PerchWeb__deps: ['$PerchAudio'],
  $PerchWeb: {
    canvas: null,
    ctx: null,
    image: null,
    design: [768, 1024],
    // Where the game's picture lies on the canvas: x, y, width, height in
    // canvas pixels from the top left (the renderer fits it).
    picture: [0, 0, 768, 1024],
    queue: [],
    waiting: null,  // the animation frame the game waits for, and how to wake it
    touchIds: {},
    nextTouchId: 1,
    // What the queue carries, as web_platform.cpp reads it: pointer phases,
    // reasons to be away (the id says which: Away in engine/platform/events.h)
    // beginning and ending, and a new canvas size.
    kind: { down: 0, move: 1, up: 2, awayBegins: 3, awayEnds: 4, resized: 5 },
    away: { unfocused: 1, hidden: 2, handedOver: 4 },
    push: function(kind, id, x, y) { PerchWeb.queue.push([kind, id, x, y]); },
    // Scene points from the picture's top left (outside it: below 0 or past
    // the design size, which the game drops).
    point: function(e) {
      var c = PerchWeb.canvas, r = c.getBoundingClientRect(), p = PerchWeb.picture;
      var cx = (e.clientX - r.left) * c.width / Math.max(1, r.width);
      var cy = (e.clientY - r.top) * c.height / Math.max(1, r.height);
      return [(cx - p[0]) * PerchWeb.design[0] / Math.max(1, p[2]),
              (cy - p[1]) * PerchWeb.design[1] / Math.max(1, p[3])];
    },
    // The mouse is touch 0; fingers get 1, 2, ... while they are down.
    touchId: function(e, ending) {
      if (e.pointerType === 'mouse') return 0;
      var id = PerchWeb.touchIds[e.pointerId];
      if (id === undefined) id = PerchWeb.touchIds[e.pointerId] = PerchWeb.nextTouchId++;
      if (ending) {
        delete PerchWeb.touchIds[e.pointerId];
        if (Object.keys(PerchWeb.touchIds).length === 0) PerchWeb.nextTouchId = 1;
      }
      return id;
    },
    awayBegins: function(why) { PerchWeb.push(PerchWeb.kind.awayBegins, why, 0, 0); },
    awayEnds: function(why) { PerchWeb.push(PerchWeb.kind.awayEnds, why, 0, 0); },
    listen: function() {
      var c = PerchWeb.canvas;
      c.style.touchAction = 'none';
      c.addEventListener('pointerdown', function(e) {
        if (e.pointerType === 'mouse' && e.button !== 0) return;
        try { c.setPointerCapture(e.pointerId); } catch (err) {}
        var p = PerchWeb.point(e);
        PerchWeb.push(PerchWeb.kind.down, PerchWeb.touchId(e, false), p[0], p[1]);
        e.preventDefault();
      });
      c.addEventListener('pointermove', function(e) {
        var p = PerchWeb.point(e);
        PerchWeb.push(PerchWeb.kind.move, PerchWeb.touchId(e, false), p[0], p[1]);
      });
      var end = function(e) {
        if (e.type === 'pointerup') PerchAudio.unlock();
        if (e.pointerType === 'mouse' && e.button !== 0) return;
        var p = PerchWeb.point(e);
        PerchWeb.push(PerchWeb.kind.up, PerchWeb.touchId(e, true), p[0], p[1]);
      };
      c.addEventListener('pointerup', end);
      c.addEventListener('pointercancel', end);
      c.addEventListener('contextmenu', function(e) { e.preventDefault(); });
      // Sound may start once the browser counts the page as used: a finger
      // counts from its pointerup, a mouse from its click.
      window.addEventListener('click', function() { PerchAudio.unlock(); });
      // A new canvas size (the page refits it on a resize, a rotation or a
      // move to a screen of another density) needs the picture drawn again,
      // at once, even when the game is paused.
      Module['perchResized'] = function() { PerchWeb.push(PerchWeb.kind.resized, 0, 0, 0); };
      // A page whose game went on in another tab (web_pre.js) says so with
      // this event too, and stays away.
      document.addEventListener('visibilitychange', function() {
        if (document.hidden) PerchWeb.awayBegins(PerchWeb.away.hidden);
        else PerchWeb.awayEnds(PerchWeb.away.hidden);
        if (Module['perchHandedOver']) PerchWeb.awayBegins(PerchWeb.away.handedOver);
        // A hidden page draws no frame: the game waiting for one goes on now.
        var w = PerchWeb.waiting;
        if (document.hidden && w) {
          PerchWeb.waiting = null;
          cancelAnimationFrame(w.frame);
          w.wakeUp();
        }
      });
      window.addEventListener('blur', function() { PerchWeb.awayBegins(PerchWeb.away.unfocused); });
      window.addEventListener('focus', function() { PerchWeb.awayEnds(PerchWeb.away.unfocused); });
    },
  },

  $PerchAudio__deps: ['$FS'],
  $PerchAudio: {
    ctx: null,
    musicGain: null,
    music: { gen: 0, buffer: null, loop: false, source: null, offset: 0, startedAt: 0, paused: false },
    effects: {},
    nextId: 1,
    volume: 1,
    available: function() { return !!(window.AudioContext || window.webkitAudioContext); },
    // Browsers start a page's sound only once the page was used (a finger's
    // pointerup, a click), so the context is made then (made earlier, it would
    // only be refused, with a warning); the music's file is fetched then too.
    unlock: function() {
      var ctx = PerchAudio.ctx;
      if (ctx) {
        if (ctx.state !== 'running') ctx.resume();
        return;
      }
      var AC = window.AudioContext || window.webkitAudioContext;
      if (!AC) return;
      try { ctx = PerchAudio.ctx = new AC(); } catch (e) { return; }
      PerchAudio.musicGain = ctx.createGain();
      PerchAudio.musicGain.gain.value = PerchAudio.volume;
      PerchAudio.musicGain.connect(ctx.destination);
      // (also once the music's package comes, at once or after a retry)
      PerchPacks.listeners.push(function() { PerchAudio.prepareMusic(); });
      PerchPacks.load('music').catch(function() {});
      PerchAudio.prepareMusic();
    },
    // Decodes and starts the music asked for, once there is a context and its
    // file (in the page's files, or in a package that has come).
    prepareMusic: function() {
      var m = PerchAudio.music, gen = m.gen;
      if (!PerchAudio.ctx || !m.file || m.buffer || m.decoding === gen) return;
      var found = m.path ? null : PerchPacks.find(m.file);
      var path = m.path || (found && PerchPacks.ready[found.pack.name] ? found.path : '');
      if (!path) {
        if (!m.path && !found && m.missing !== gen) {
          m.missing = gen;
          console.error('music cannot be played: "' + m.file + '"');
        }
        return;  // its package is on its way
      }
      m.decoding = gen;
      PerchAudio.decode(path).then(function(buffer) {
        if (gen !== m.gen) return;
        m.buffer = buffer;
        m.offset = 0;
        PerchAudio.startMusic();
      }, function() { if (gen === m.gen) console.error('music cannot be played: "' + m.file + '"'); });
    },
    decode: function(path) {
      var bytes = FS.readFile(path);
      var copy = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
      return new Promise(function(resolve, reject) {
        PerchAudio.ctx.decodeAudioData(copy, resolve, reject);
      });
    },
    startMusic: function() {
      var m = PerchAudio.music, ctx = PerchAudio.ctx;
      if (!m.buffer || m.source || m.paused) return;
      var src = ctx.createBufferSource();
      src.buffer = m.buffer;
      src.loop = m.loop;
      src.connect(PerchAudio.musicGain);
      src.start(0, m.offset);
      m.startedAt = ctx.currentTime - m.offset;
      m.source = src;
    },
    stopMusic: function() {
      var m = PerchAudio.music;
      if (!m.source) return;
      var played = PerchAudio.ctx.currentTime - m.startedAt;
      var d = m.buffer.duration;
      m.offset = m.loop ? played % d : Math.min(played, d);
      try { m.source.stop(); } catch (e) {}
      m.source.disconnect();
      m.source = null;
    },
  },

  perch_web_canvas_init__deps: ['$PerchWeb', '$PerchAudio'],
  perch_web_canvas_init: function(width, height) {
    var c = Module['canvas'] || document.getElementById('canvas');
    PerchWeb.canvas = c;
    PerchWeb.design = [width, height];
    PerchWeb.picture = [0, 0, c.width, c.height];
    PerchWeb.listen();
    // What the page can tell about the sound (tests, a page's own script).
    Module['perchSound'] = function() {
      var m = PerchAudio.music;
      return { state: PerchAudio.ctx ? PerchAudio.ctx.state : 'none', music: !!m.source,
               paused: m.paused };
    };
    if (Module['perchFit']) Module['perchFit']();
  },

  // The canvas's pixel size, as the page last fitted it.
  perch_web_canvas_size__deps: ['$PerchWeb'],
  perch_web_canvas_size: function(w, h) {
    HEAP32[w >> 2] = PerchWeb.canvas.width;
    HEAP32[h >> 2] = PerchWeb.canvas.height;
  },

  perch_web_picture__deps: ['$PerchWeb'],
  perch_web_picture: function(x, y, w, h) {
    PerchWeb.picture = [x, y, w, h];
    // For the page's own scripts (tests): the picture in canvas pixels.
    Module['perchPicture'] = { x: x, y: y, width: w, height: h,
                               designWidth: PerchWeb.design[0], designHeight: PerchWeb.design[1] };
  },

  perch_web_frame_done__deps: ['$PerchWeb'],
  perch_web_frame_done: function() {
    Module['perchFrames'] = (Module['perchFrames'] || 0) + 1;
    if (!Module['perchFirstFrame']) {
      Module['perchFirstFrame'] = performance.now();
      if (Module['onPerchFirstFrame']) Module['onPerchFirstFrame']();
    }
  },

  // Without WebGL: the scene's margin picture (engine/scene/margins.h: it
  // covers three picture widths and two heights, the picture in its middle),
  // or black without one, drawn when it changes or the canvas does.
  perch_web_canvas_margins__deps: ['$PerchWeb'],
  perch_web_canvas_margins: function(rgba, width, height) {
    PerchWeb.margins = null;
    PerchWeb.marginsDue = true;
    if (!rgba || width <= 0 || height <= 0) return;
    var m = PerchWeb.margins = document.createElement('canvas');
    m.width = width;
    m.height = height;
    var g = m.getContext('2d'), img = g.createImageData(width, height);
    img.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
    g.putImageData(img, 0, 0);
  },

  // Without WebGL: the CPU's picture, scaled into its place on the canvas,
  // and the margins beyond it when they are due.
  perch_web_canvas_present__deps: ['$PerchWeb', 'perch_web_frame_done'],
  perch_web_canvas_present: function(rgba, width, height) {
    var c = PerchWeb.canvas;
    if (!PerchWeb.ctx) PerchWeb.ctx = c.getContext('2d', { alpha: false });
    var img = PerchWeb.image;
    if (!img || img.width !== width || img.height !== height) {
      img = PerchWeb.image = PerchWeb.ctx.createImageData(width, height);
      PerchWeb.offscreen = document.createElement('canvas');
      PerchWeb.offscreen.width = width;
      PerchWeb.offscreen.height = height;
    }
    img.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
    var off = PerchWeb.offscreen, ctx = PerchWeb.ctx, p = PerchWeb.picture;
    off.getContext('2d').putImageData(img, 0, 0);
    ctx.imageSmoothingEnabled = true;
    var size = c.width + 'x' + c.height + '@' + p.join(',');
    if (PerchWeb.marginsDue || PerchWeb.marginsFor !== size) {
      PerchWeb.marginsDue = false;
      PerchWeb.marginsFor = size;
      ctx.fillStyle = '#000';
      ctx.fillRect(0, 0, c.width, c.height);
      if (PerchWeb.margins)
        ctx.drawImage(PerchWeb.margins, p[0] - p[2], p[1] - p[3] / 2, 3 * p[2], 2 * p[3]);
    }
    ctx.drawImage(off, p[0], p[1], p[2], p[3]);
    _perch_web_frame_done();
  },

  // Gives control back to the browser until it draws the next frame. A
  // hidden page draws none, and its events must still come: it waits 0.1 s,
  // and a page hidden while it waits for a frame wakes at once (listen()).
  // (No timer beside each frame: two timers a frame cost a slow phone more
  // than the wait itself.)
  perch_web_wait_frame__deps: ['$PerchWeb'],
  perch_web_wait_frame: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      if (document.hidden) {
        setTimeout(wakeUp, 100);
        return;
      }
      PerchWeb.waiting = { frame: requestAnimationFrame(function() {
        PerchWeb.waiting = null;
        wakeUp();
      }), wakeUp: wakeUp };
    });
  },

  perch_web_next_event__deps: ['$PerchWeb'],
  perch_web_next_event: function(id, x, y) {
    var e = PerchWeb.queue.shift();
    if (!e) return -1;
    HEAP32[id >> 2] = e[1];
    HEAPF32[x >> 2] = e[2];
    HEAPF32[y >> 2] = e[3];
    return e[0];
  },

  // How much of the levels' files has come, 0..1 (1: all of them, and at
  // once on a page that has no later packages).
  // A shared level's link: the page's own address with the level in its
  // fragment, kept in the address bar (no reload: the level is in play
  // already) and put on the clipboard where the browser lets it.
  perch_web_share_link: function(fragment) {
    var hash = '#' + UTF8ToString(fragment);
    try { history.replaceState(null, '', hash); } catch (e) { return 0; }
    Module.perchLink = location.href;
    try { if (navigator.clipboard) navigator.clipboard.writeText(location.href).catch(function () {}); } catch (e) {}
    return 1;
  },
  perch_web_assets_progress: function() { return PerchPacks.laterProgress(); },

  // A scene waits for them (the loading view), or no longer does.
  perch_web_assets_awaited: function(waiting) { PerchPacks.await(!!waiting); },

  // The game wants its pictures at `scale` pixels per design unit.
  perch_web_want_scale: function(scale) { PerchPacks.wantScale(scale); },

  // How many packages have been written so far.
  perch_web_arrivals: function() { return PerchPacks.arrivals; },

  // 1 while the progress the game wrote is still on its way to IndexedDB
  // (web_pre.js): the win's panel waits for it.
  perch_web_save_pending: function() {
    return Module['perchSavePending'] && Module['perchSavePending']() ? 1 : 0;
  },

  perch_web_audio_available__deps: ['$PerchAudio'],
  perch_web_audio_available: function() { return PerchAudio.available() ? 1 : 0; },

  // `path` is the file found, or "" when it has not come yet: then the
  // package that holds `file` is waited for.
  perch_web_music_play__deps: ['$PerchAudio'],
  perch_web_music_play: function(path, file, loop, volume) {
    var m = PerchAudio.music;
    ++m.gen;
    if (PerchAudio.ctx) PerchAudio.stopMusic();
    m.buffer = null;
    m.path = UTF8ToString(path);
    m.file = UTF8ToString(file);
    m.loop = !!loop;
    PerchAudio.volume = volume;
    if (PerchAudio.musicGain) PerchAudio.musicGain.gain.value = volume;
    PerchAudio.prepareMusic();
  },

  perch_web_music_pause__deps: ['$PerchAudio'],
  perch_web_music_pause: function() {
    PerchAudio.music.paused = true;
    if (PerchAudio.ctx) PerchAudio.stopMusic();
  },

  perch_web_music_resume__deps: ['$PerchAudio'],
  perch_web_music_resume: function() {
    PerchAudio.music.paused = false;
    if (PerchAudio.ctx) PerchAudio.startMusic();
  },

  perch_web_music_volume__deps: ['$PerchAudio'],
  perch_web_music_volume: function(volume) {
    PerchAudio.volume = volume;
    if (PerchAudio.musicGain) PerchAudio.musicGain.gain.value = volume;
  },

  perch_web_effect_play__deps: ['$PerchAudio'],
  perch_web_effect_play: function(path, loop, pan, gain) {
    var ctx = PerchAudio.ctx;
    // Before the first touch nothing may sound; a burst of old effects then
    // would be wrong too.
    if (!ctx || ctx.state !== 'running') return 0;
    var file = UTF8ToString(path);
    var cached = PerchAudio.effects[file];
    if (!cached) {
      cached = PerchAudio.effects[file] = PerchAudio.decode(file);
      cached.catch(function() { console.error('sound cannot be decoded: "' + file + '"'); });
    }
    var id = PerchAudio.nextId++;
    cached.then(function(buffer) {
      var src = ctx.createBufferSource();
      src.buffer = buffer;
      src.loop = !!loop;
      var g = ctx.createGain();
      g.gain.value = gain;
      var node = src;
      if (ctx.createStereoPanner) {
        var p = ctx.createStereoPanner();
        p.pan.value = pan;
        node.connect(p);
        node = p;
      }
      node.connect(g);
      g.connect(ctx.destination);
      src.start();
    }, function() {});
    return id;
  },

  // ---- the prover: a made level proven in a Web Worker (app/prover_worker.cpp)
  $PerchProver: {
    worker: null,
    state: 0,  // 0 none, 1 running, 2 done (its result has come), 3 stopped or failed
    progress: { fraction: 0, tried: 0, best: -1 },
    found: '',  // the best win's script it told of
    result: null,
    failed: '',
    end: function(state) {
      if (PerchProver.worker) PerchProver.worker.terminate();
      PerchProver.worker = null;
      PerchProver.state = state;
    },
  },
  perch_prover_start__deps: ['$PerchProver'],
  perch_prover_start: function(text) {
    var P = PerchProver;
    P.end(0);
    P.progress = { fraction: 0, tried: 0, best: -1 };
    P.found = '';
    P.result = null;
    P.failed = '';
    P.state = 1;
    var packs = (Module['perchPacks'] || []).filter(function(p) {
      return p.name === 'core' || PerchPacks.later().indexOf(p) >= 0;
    });
    var worker;
    try {
      worker = P.worker = new Worker(Module['perchProver']);
    } catch (e) {
      P.failed = 'the prover cannot start: ' + e.message;
      P.end(3);
      return;
    }
    worker.onmessage = function(e) {
      var m = e.data;
      if (worker !== P.worker) return;
      if (m.type === 'progress') P.progress = { fraction: m.fraction, tried: m.tried, best: m.best };
      else if (m.type === 'found') P.found = m.script;
      else if (m.type === 'result') { P.result = m; P.end(2); }
      else if (m.type === 'failed') { P.failed = 'the prover\'s files could not be fetched: ' + m.why; P.end(3); }
    };
    worker.onerror = function(e) {
      if (worker !== P.worker) return;
      P.failed = 'the prover stopped: ' + (e.message || 'an error');
      P.end(3);
    };
    worker.postMessage({ type: 'start', text: UTF8ToString(text), packs: packs });
  },
  // The state (as PerchProver.state), with the progress written out.
  perch_prover_poll__deps: ['$PerchProver'],
  perch_prover_poll: function(fraction, tried, best) {
    var p = PerchProver.progress;
    HEAPF64[fraction >> 3] = p.fraction;
    HEAP32[tried >> 2] = p.tried;
    HEAP32[best >> 2] = p.best;
    return PerchProver.state;
  },
  // The result's numbers once it has come (0 before).
  perch_prover_result__deps: ['$PerchProver'],
  perch_prover_result: function(verdict, score, stars) {
    var r = PerchProver.result;
    if (!r) return 0;
    HEAP32[verdict >> 2] = r.verdict;
    HEAP32[score >> 2] = r.score;
    HEAP32[stars >> 2] = r.stars;
    return 1;
  },
  // A text of the proof, new on the heap (the caller frees it): 0 the
  // result's script, 1 its line for the player, 2 the best win told of, 3
  // why the prover could not run.
  perch_prover_text__deps: ['$PerchProver', '$stringToNewUTF8'],
  perch_prover_text: function(which) {
    var P = PerchProver, r = P.result || {};
    var text = [r.script, r.why, P.found, P.failed][which] || '';
    return stringToNewUTF8(text);
  },
  // A stop ends the worker at once.
  perch_prover_stop__deps: ['$PerchProver'],
  perch_prover_stop: function() {
    if (PerchProver.state === 1) PerchProver.end(3);
  },
};

// fsync without waiting: the file is already in memory, and the renames that
// follow the store's fsyncs are what web_pre.js copies to IndexedDB.
// (Emscripten's own fsync under Asyncify would wait for a copy of the whole
// storage from wherever it is called, and only the main loop's waits can
// hand control back to the browser in this build.)
PerchWebLibrary.fd_sync__sig = 'ii';
PerchWebLibrary.fd_sync = function(fd) {
  var stream = SYSCALLS.getStreamFromFD(fd);
  if (stream.stream_ops && stream.stream_ops.fsync) return -stream.stream_ops.fsync(stream);
  return 0;
};

mergeInto(LibraryManager.library, PerchWebLibrary);
