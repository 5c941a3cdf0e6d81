// The game's side of the page: runs game.js and talks to the page by
// messages only. Where the browser can hand a canvas to a worker, this file
// is a worker of its own, which draws every frame while the page's main
// thread sleeps; elsewhere (and for a replay run) the page loads it as a
// script and the very same code runs there, behind a port of the page's.
//
// The page sends:
//   {start: {canvas, gl, screen: [w, h], audio, packed}}
//     packed: fetch the gzip-compressed files and unpack them here, else
//     game.js loads the plain files;
//   {key: [down, key, code]}, {blur: true};
//   {ask: id, call: [name, returns, argTypes, args]} (a ccall),
//   {ask: id, fs: [method, ...args]} (a method of the file system),
//   {ask: id, syncfs: true}, {ask: id, info: true};
//   {sound: 'decoded' | 'ended', clip, serial}, {soundPort} (the mixer's).
// It answers {answer: id, result} or {answer: id, error}, and tells the page
// {progress: [file, bytes arrived, bytes expected]}, {ready}, {firstFrame},
// {screen}, {name} (the letters the name prompt has taken), {message},
// {ended}, {demoResult}, {tableGame} (a table game's demo, once its first
// game is over), {status}, {failed} and the
// {sound: ...} the game makes.
'use strict';

function velHost(port, inWorker) {
  const post = (message, transfer) => port.postMessage(message, transfer || []);
  let ready = false;
  const waiting = [];

  // Time spent in animation callbacks (the game's frames), for measuring.
  let busyMs = 0;
  if (inWorker) {
    const original = self.requestAnimationFrame ? self.requestAnimationFrame.bind(self)
      // No animation callbacks in this browser's workers: a timer about as
      // often; the game's pacing counts the frames due by the clock anyway.
      : callback => setTimeout(() => callback(performance.now()), 1000 / 60);
    self.requestAnimationFrame = callback => original(now => {
      const begun = performance.now();
      try {
        callback(now);
      } finally {
        busyMs += performance.now() - begun;
      }
    });
  }

  // The sound: played by the page, which alone has WebAudio, or by its
  // mixer on the audio thread, which the page connects to this side
  // (soundPort) where the browser has one. Whether a clip plays is known
  // here, at once, from what was asked and what was reported as ended.
  const sound = {
    usable: false,
    port: null,
    tell: message => (sound.port ? sound.port.postMessage(message) : post(message)),
    decoded: new Set(),
    voices: new Map(),  // clip -> serial of the voice playing it
    serial: 0,
    open() {
      if (sound.usable) post({sound: 'open'});
      return sound.usable;
    },
    close() {
      sound.voices.clear();
      sound.tell({sound: 'close'});
    },
    decode(clip, bytes, name) {
      post({sound: 'decode', clip, bytes, name}, [bytes]);
    },
    play(clip) {
      sound.voices.delete(clip);
      // A clip not decoded yet stays silent that once (the page stops the
      // clip's old voice all the same).
      const serial = sound.decoded.has(clip) ? ++sound.serial : 0;
      if (serial) sound.voices.set(clip, serial);
      sound.tell({sound: 'play', clip, serial});
    },
    stop(clip) {
      if (!sound.voices.delete(clip)) return;
      sound.tell({sound: 'stop', clip});
    },
    playing: clip => sound.voices.has(clip),
    heard(message) {
      if (message.sound === 'decoded') sound.decoded.add(message.clip);
      if (message.sound === 'ended' && sound.voices.get(message.clip) === message.serial) {
        sound.voices.delete(message.clip);
      }
    },
  };

  function answer(message) {
    const Module = self.Module;
    const reply = result => post({answer: message.ask, result});
    try {
      if (message.call) {
        const [name, returns, types, args] = message.call;
        reply(Module.ccall(name, returns, types, args));
      } else if (message.fs) {
        const [method, ...args] = message.fs;
        reply(Module.FS[method](...args));
      } else if (message.syncfs) {
        Module.FS.syncfs(false, error => (error ? post({answer: message.ask, error: String(error)}) : reply(true)));
      } else if (message.info) {
        reply({framesShown: Module.velFramesShown || 0, saves: Module.velSaves || 0, gl: Boolean(Module.velGl),
          inWorker, busyMs, exports: Object.keys(Module).filter(key => key.startsWith('_vel_')).sort()});
      }
    } catch (error) {
      post({answer: message.ask, error: String(error)});
    }
  }

  // A gzip-compressed file, unpacked (a Blob), with its bytes reported as
  // they arrive.
  async function download(name) {
    const response = await fetch(name);
    if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
    const expected = Number(response.headers.get('Content-Length')) || 0;
    const parts = [];
    let size = 0;
    if (response.body && response.body.getReader) {
      const reader = response.body.getReader();
      for (;;) {
        const {done, value} = await reader.read();
        if (done) break;
        parts.push(value);
        size += value.length;
        post({progress: [name, size, expected]});
      }
    } else {
      parts.push(new Uint8Array(await response.arrayBuffer()));
      size = parts[0].length;
    }
    // All there: the whole, also where the size was not said beforehand.
    post({progress: [name, size, expected || size]});
    const bytes = new Blob(parts);
    const head = new Uint8Array(await bytes.slice(0, 2).arrayBuffer());
    // A server may have unpacked it on the way already.
    if (head[0] !== 0x1f || head[1] !== 0x8b) return bytes;
    return new Response(bytes.stream().pipeThrough(new DecompressionStream('gzip'))).blob();
  }
  async function unpack(what) {
    if (!what.packed) return;
    const [code, program, data] = await Promise.all(['game.js.gz', 'game.wasm.gz', 'game.data.gz'].map(download));
    [what.wasm, what.data] = await Promise.all([program.arrayBuffer(), data.arrayBuffer()]);
    what.code = new Blob([code], {type: 'text/javascript'});
  }

  function start(what) {
    const Module = {
      velCanvas: what.canvas,
      velUseGl: what.gl,
      velScreen: what.screen,
      velSound: sound,
      // The game reads its pictures and sounds itself; the loader need not
      // decode them as images and audio elements on the way in.
      noImageDecoding: true,
      noAudioDecoding: true,
      // "Downloading data... (loaded/total)" while the plain data file comes.
      setStatus: text => post({status: String(text || '')}),
      onAbort: reason => post({failed: String(reason)}),
      printErr: text => console.warn(text),
      onRuntimeInitialized() {
        ready = true;
        post({ready: true});
        for (const message of waiting.splice(0)) answer(message);
      },
      onVelFirstFrame: () => post({firstFrame: true}),
      onVelScreen: screen => post({screen}),
      onVelMessage: text => post({message: text}),
      onVelEnded: () => post({ended: true}),
      onVelName: name => post({name}),
      onVelDemoResult: (outcome, report, verdict) => post({demoResult: {outcome, report, verdict}}),
      onVelTableGame: demo => post({tableGame: demo}),
    };
    sound.usable = Boolean(what.audio);
    if (what.data) Module.getPreloadedPackage = () => what.data;
    if (what.wasm) {
      Module.instantiateWasm = (imports, done) => {
        WebAssembly.instantiate(what.wasm, imports).then(result => done(result.instance),
          error => post({failed: 'game.wasm: ' + error}));
        return {};
      };
    }
    self.Module = Module;
    const code = what.code ? URL.createObjectURL(what.code) : 'game.js';
    if (inWorker) {
      try {
        importScripts(code);
      } catch (error) {
        post({failed: 'game.js: ' + error.message});
      }
    } else {
      const script = document.createElement('script');
      script.onerror = () => post({failed: 'game.js'});
      script.src = code;
      document.body.appendChild(script);
    }
  }

  port.onmessage = event => {
    const message = event.data;
    if (message.start) {
      unpack(message.start).then(() => start(message.start), error => post({failed: error.message}));
    } else if (message.key) {
      if (ready) self.Module.ccall('vel_key', null, ['number', 'string', 'string'], message.key);
    } else if (message.blur) {
      if (ready) self.Module.ccall('vel_blur', null, [], []);
    } else if (message.sound) {
      sound.heard(message);
    } else if (message.soundPort) {
      sound.port = message.soundPort;
      sound.port.onmessage = event => sound.heard(event.data);
    } else if (message.ask !== undefined) {
      if (ready) answer(message);
      else waiting.push(message);
    }
  };
}

if (typeof WorkerGlobalScope !== 'undefined' && self instanceof WorkerGlobalScope) velHost(self, true);
