// The browser build in a real browser: Debian's chromium, headless, driven by
// puppeteer-core. Run by tests/web/run (./test calls it).
//
//   node browser_test.cjs --modules DIR --site DIR --game DIR --replay FILE
//                         --fixtures DIR --out DIR [--chromium FILE]
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {execFileSync, spawnSync} = require('child_process');
const {parseArgs, withBrowser, state, info, framesShown, server} = require('./session.cjs');

const args = parseArgs(process.argv);
const fixtures = path.resolve(args.fixtures);
const out = path.resolve(args.out);
fs.mkdirSync(out, {recursive: true});

function fail(message) {
  throw new Error(message);
}

// What vel-replay writes for a script in a fresh game folder.
function nativeTrace(script, frames, files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vel-web-'));
  try {
    for (const sub of ['Graphics', 'Sounds']) fs.symlinkSync(path.resolve(args.game, sub), path.join(dir, sub));
    for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), bytes);
    execFileSync(args.replay, ['--dir', dir, '--blits', '--frames', String(frames), '--trace',
      path.join(dir, 'trace.jsonl'), script]);
    return fs.readFileSync(path.join(dir, 'trace.jsonl'), 'utf8');
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
}

async function browserTrace(page, base, script, frames, files) {
  let query = `replay=${encodeURIComponent(script)}&frames=${frames}&blits=1`;
  for (const [name, bytes] of Object.entries(files)) {
    query += '&file=' + encodeURIComponent(name + ':' + Buffer.from(bytes).toString('base64'));
  }
  await page.goto(`${base}/index.html?${query}`);
  await page.waitForFunction(() => window.velReplay && window.velReplay.done, {timeout: 120000});
  // Traces run to tens of megabytes: only their digest crosses to this side.
  return page.evaluate(async () => {
    const {exitCode, error, trace} = window.velReplay;
    if (trace === undefined) return {exitCode, error};
    const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(trace));
    return {exitCode, error, sha256: Array.from(new Uint8Array(digest), b => b.toString(16).padStart(2, '0')).join('')};
  });
}

function firstDifference(a, b) {
  let at = 0;
  while (at < a.length && at < b.length && a[at] === b[at]) ++at;
  const line = a.slice(0, at).split('\n').length;
  return `line ${line}, character ${at}:\n  vel-replay: ${a.slice(at, at + 120)}\n  browser:    ${b.slice(at, at + 120)}`;
}

// "# check: 1 40" and "# saved level: 3" in a render scenario.
function scenario(text) {
  const check = /# check:([0-9 ]+)/.exec(text);
  const saved = /# saved level: *([0-9]+)/.exec(text);
  const files = {};
  if (saved) {
    const level = Buffer.alloc(4);
    level.writeInt32LE(Number(saved[1]));
    files['Level.sav'] = level;
  }
  return {frames: Math.max(...check[1].trim().split(/ +/).map(Number)), files};
}

async function waitForState(page, what, test, timeout = 10000) {
  const until = Date.now() + timeout;
  for (;;) {
    const s = await state(page);
    if (s && test(s)) return s;
    if (Date.now() > until) fail(`timed out waiting for ${what}; state: ${JSON.stringify(s).slice(0, 300)}`);
    await new Promise(resolve => setTimeout(resolve, 50));
  }
}

// The test build of the page, which can report and set the game's state.
async function openGame(page, base) {
  await page.goto(`${base}/test/index.html`);
  await framesShown(page, 1);
}

// Once the game has saved again (more saves than `saves`), a reload shows
// `name` with `score` in the highscore table.
async function expectNameAfterReload(page, base, saves, score, name) {
  await page.waitForFunction(async n => (await velGame.info()).saves > n, {timeout: 10000, polling: 100}, saves);
  await openGame(page, base);
  const s = await waitForState(page, 'the title', s => s.onTitleScreen === 1);
  const place = s.highscoreScores.indexOf(score);
  const found = place < 0 ? '' : String.fromCharCode(...s.highscoreNames[place]).replace(/[\0 ]+$/, '');
  if (found !== name) fail(`after the reload the table holds ${JSON.stringify(s.highscoreScores)}, name "${found}"`);
  console.log(`    ${name} with ${score} points in place ${place + 1} after the reload`);
}

// 24-bit BMP rows, top row first, as [r, g, b] triples.
function readBmp(file) {
  const b = fs.readFileSync(file);
  const width = b.readInt32LE(18);
  const height = b.readInt32LE(22);
  const offset = b.readUInt32LE(10);
  const stride = Math.ceil(width * 3 / 4) * 4;
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y) {
    const row = offset + (height - 1 - y) * stride;
    for (let x = 0; x < width; ++x) {
      rgb[3 * (y * width + x)] = b[row + 3 * x + 2];
      rgb[3 * (y * width + x) + 1] = b[row + 3 * x + 1];
      rgb[3 * (y * width + x) + 2] = b[row + 3 * x];
    }
  }
  return {width, height, rgb};
}

// A colour as the game shows it: through 16-bit RGB565 and back. The
// graphics card widens the 5 and 6 bits by its own rounding, which may be
// one off from the bit copy of the desktop.
const through565 = (v, bits) => { const k = v >> (8 - bits); return (k << (8 - bits)) | (k >> (2 * bits - 8)); };
const near = (a, b) => Math.abs(a - b) <= 1;

const tests = [];
const test = (name, body) => tests.push({name, body});
// What the test servers answer a test's way (path -> {status, body}), each
// test's own, cleared after it.
const answers = new Map();

test('the page loads and shows the title screen, crisp, with no console errors, by 2D canvas and by WebGL, ' +
  'in a worker and on the page', async ({page, base, problems}) => {
  // Headless chromium draws WebGL in software, where the page takes the 2D
  // canvas; a renderer name of a graphics card makes it take WebGL. A
  // browser that cannot give a worker the canvas runs the game on the page.
  for (const way of ['2d', 'webgl', 'webgl-on-the-page']) {
    if (way === 'webgl') {
      await page.evaluateOnNewDocument(() => {
        const original = WebGLRenderingContext.prototype.getParameter;
        WebGLRenderingContext.prototype.getParameter = function(name) {
          return name === 0x9246 ? 'A graphics card' : original.call(this, name);  // UNMASKED_RENDERER_WEBGL
        };
      });
    }
    if (way === 'webgl-on-the-page') {
      await page.evaluateOnNewDocument(() => { delete HTMLCanvasElement.prototype.transferControlToOffscreen; });
    }
    await openGame(page, base);
    const {gl, inWorker} = await info(page);
    if (gl !== way.startsWith('webgl')) fail(`${way}: the game took ${gl ? 'WebGL' : 'the 2D canvas'}`);
    if (inWorker !== !way.endsWith('on-the-page')) fail(`${way}: the game runs ${inWorker ? 'in a worker' : 'on the page'}`);
    // A worker's first pictures reach the screen a few frames after it drew them.
    await framesShown(page, 30, 10000);
    await checkTitle(page, way);
  }
  if (problems.length) fail('console: ' + problems.join('\n'));
});

async function checkTitle(page, way) {
  const firstFrameMs = await page.evaluate(() => window.velFirstFrameMs);
  console.log(`    ${way}: first frame ${firstFrameMs.toFixed(0)} ms after the page load began`);
  // The small corner buttons sit over the picture's corner; the picture alone is looked at.
  await page.evaluate(() => { document.getElementById('vel-corner').hidden = true; });
  const box = await (await page.$('#vel-screen')).boundingBox();
  if (box.width !== 1280 || box.height !== 960) fail(`the canvas shows at ${box.width} x ${box.height}, not 2x`);
  const shot = await page.screenshot({path: path.join(out, `title-${way}.png`), clip: box});
  // The browser decodes its own screenshot; each game pixel is a 2 x 2 block.
  const decoded = await page.evaluate(async data => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + data;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const rgba = context.getImageData(0, 0, image.width, image.height).data;
    let blocksUneven = 0;
    const rgb = new Uint8Array(640 * 480 * 3);
    for (let y = 0; y < 480; ++y) {
      for (let x = 0; x < 640; ++x) {
        const at = (dx, dy) => 4 * ((2 * y + dy) * image.width + 2 * x + dx);
        for (let c = 0; c < 3; ++c) {
          const v = rgba[at(0, 0) + c];
          if (v !== rgba[at(1, 0) + c] || v !== rgba[at(0, 1) + c] || v !== rgba[at(1, 1) + c]) ++blocksUneven;
          rgb[3 * (y * 640 + x) + c] = v;
        }
      }
    }
    let binary = '';
    for (let i = 0; i < rgb.length; i += 8192) binary += String.fromCharCode(...rgb.subarray(i, i + 8192));
    return {blocksUneven, data: btoa(binary)};
  }, shot.toString('base64'));
  if (decoded.blocksUneven > 0) fail(`the picture is not crisp: ${decoded.blocksUneven} uneven 2 x 2 blocks`);
  const pixels = Buffer.from(decoded.data, 'base64');
  const title = readBmp(path.join(args.game, 'Graphics', 'Titelbild.bmp'));
  let same = 0;
  for (let i = 0; i < 640 * 480; ++i) {
    const r = through565(title.rgb[3 * i], 5), g = through565(title.rgb[3 * i + 1], 6), b = through565(title.rgb[3 * i + 2], 5);
    if (near(pixels[3 * i], r) && near(pixels[3 * i + 1], g) && near(pixels[3 * i + 2], b)) ++same;
  }
  const share = same / (640 * 480);
  console.log(`    ${way}: ${(100 * share).toFixed(1)} % of the screen is the title picture`);
  if (share < 0.7) fail(`${way}: only ${(100 * share).toFixed(1)} % of the screen is the title picture`);
}

test('replays in the browser give the same traces as vel-replay, blits included', async ({page, base, problems}) => {
  const runs = [];
  for (const name of fs.readdirSync(path.join(fixtures, 'render')).filter(f => f.endsWith('.script')).sort()) {
    const {frames, files} = scenario(fs.readFileSync(path.join(fixtures, 'render', name), 'utf8'));
    runs.push({script: `render/${name}`, frames, files});
  }
  runs.push({script: 'long_run/script.txt', frames: 400,
    files: {'Level.sav': fs.readFileSync(path.join(fixtures, 'long_run', 'Level.sav'))}});
  for (const run of runs) {
    const begun = Date.now();
    const expected = nativeTrace(path.join(fixtures, run.script), run.frames, run.files);
    const nativeMs = Date.now() - begun;
    const result = await browserTrace(page, base, `fixtures/${run.script}`, run.frames, run.files);
    const browserMs = Date.now() - begun - nativeMs;
    if (result.error) fail(`${run.script}: ${result.error}`);
    if (result.exitCode !== 0) fail(`${run.script}: exit code ${result.exitCode}`);
    if (result.sha256 !== crypto.createHash('sha256').update(expected).digest('hex')) {
      const trace = await page.evaluate(() => window.velReplay.trace);
      fail(`${run.script} differs at ${firstDifference(expected, trace)}`);
    }
    console.log(`    ${run.script}: ${run.frames + 1} frames, ${expected.length} bytes alike ` +
      `(vel-replay ${nativeMs} ms, browser ${browserMs} ms)`);
  }
  const bad = await browserTrace(page, base, 'fixtures/render/title.jsonl', 0, {});
  if (!/^vel-replay: fixtures\/render\/title\.jsonl line 1: /.test(bad.error || '') || bad.exitCode !== 2) {
    fail('a bad script: ' + JSON.stringify(bad).slice(0, 200));
  }
  if (problems.length) fail('console: ' + problems.join('\n'));
});

test('keys start a game and move the fish', async ({page, base}) => {
  await openGame(page, base);
  await waitForState(page, 'the title screen', s => s.onTitleScreen === 1);
  const box = await (await page.$('#vel-screen')).boundingBox();
  const title = await page.screenshot({clip: box});
  await page.keyboard.press('Space');
  const started = await waitForState(page, 'the game to start', s => s.onTitleScreen === 0);
  await page.keyboard.down('ArrowRight');
  await page.keyboard.down('ArrowUp');
  const swimming = await waitForState(page, 'the fish to swim right and up',
    s => s.swimDx === 2 && s.swimDy === -2 && s.facingRight === 1 && s.scrollX >= started.scrollX + 60);
  // The canvas follows the game: an unchanged picture is not drawn again,
  // a changed one is.
  const shots = [await page.screenshot({clip: box})];
  await waitForState(page, 'the fish to swim on', s => s.scrollX >= swimming.scrollX + 20);
  shots.push(await page.screenshot({clip: box}));
  if (shots[0].equals(title) || shots[1].equals(shots[0])) fail('the picture did not change while the fish swam');
  await page.keyboard.up('ArrowRight');
  await page.keyboard.up('ArrowUp');
  await waitForState(page, 'the fish to stop', s => s.swimDx === 0 && s.swimDy === 0);
  console.log(`    scrollX ${started.scrollX} -> ${swimming.scrollX}, playerY ${started.playerY} -> ${swimming.playerY}`);
  await page.screenshot({path: path.join(out, 'level1.png')});
});

test('a highscore entered in one page load is in the table after a reload', async ({page, base}) => {
  await openGame(page, base);
  await page.keyboard.press('Space');
  await waitForState(page, 'the game to start', s => s.onTitleScreen === 0);
  const saves = (await info(page)).saves;
  await page.evaluate(() => velGame.call('vel_test_end_game', null, ['number'], [4321]));
  await waitForState(page, 'the name prompt', s => s.enteringName === 1);
  for (const key of ['KeyW', 'KeyE', 'KeyB', 'Enter']) await page.keyboard.press(key);
  await waitForState(page, 'the name in the table', s => s.enteringName === 0);
  await expectNameAfterReload(page, base, saves, 4321, 'WEB');
});

test('the AudioContext runs and the new-level effect is scheduled, by the mixer and without one', async ({page, base}) => {
  // Where the browser has audio worklets the game's worker tells a mixer
  // on the audio thread what to play; elsewhere the page plays each effect.
  for (const way of ['mixer', 'page']) {
    if (way === 'page') await page.evaluateOnNewDocument(() => { delete window.AudioWorkletNode; });
    await openGame(page, base);
    // A saved level 1, so that the game can start on a level with its own sound.
    await page.evaluate(async () => {
      await velGame.fs('writeFile', '/saves/Level.sav', new Uint8Array([1, 0, 0, 0]));
      await velGame.syncfs();
    });
    await openGame(page, base);
    await waitForState(page, 'level 1 saved', s => s.highestLevel === 1);
    await page.keyboard.press('ArrowUp');
    await waitForState(page, 'start level 1', s => s.startLevel === 1);
    await page.waitForFunction(() => velGame.audio && velGame.audio.buffers.filter(b => b).length === 10, {timeout: 10000});
    if (Boolean(await page.evaluate(() => velGame.audio.mixer)) !== (way === 'mixer')) fail(`${way}: mixer or not`);
    await page.keyboard.press('Space');
    await waitForState(page, 'level 1', s => s.level === 1 && s.onTitleScreen === 0);
    await page.waitForFunction(async () => (await velGame.audio.played()).started > 0, {timeout: 5000, polling: 50})
      .catch(() => fail(`${way}: no effect started`));
    const audio = await page.evaluate(async () => Object.assign({state: velGame.audio.context.state},
      await velGame.audio.played()));
    if (audio.state !== 'running' || audio.started !== 1 || audio.last !== 7) fail(`${way}: audio ${JSON.stringify(audio)}`);
    console.log(`    ${way}: context ${audio.state}, effect ${audio.last} started`);
  }
});

test('full screen by the button and by Alt+Enter, and back', async ({page, base, problems}) => {
  await openGame(page, base);
  await waitForState(page, 'the title screen', s => s.onTitleScreen === 1);
  const full = () => page.evaluate(() => document.fullscreenElement !== null);
  const waitFull = async (want, how) => {
    await page.waitForFunction(w => (document.fullscreenElement !== null) === w, {timeout: 5000}, want)
      .catch(() => fail(`${how} did not ${want ? 'enter' : 'leave'} full screen`));
  };
  if (await full()) fail('full screen before anything was pressed');
  await page.click('#vel-full');
  await waitFull(true, 'the button');
  await page.click('#vel-full');
  await waitFull(false, 'the button');
  await page.keyboard.down('Alt');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Alt');
  await waitFull(true, 'Alt+Enter');
  await page.keyboard.down('Alt');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Alt');
  await waitFull(false, 'Alt+Enter');
  // Alt+Enter is no key of the game's: the title is still up, the game still runs.
  await framesShown(page, (await info(page)).framesShown + 10, 5000);
  await waitForState(page, 'the title screen', s => s.onTitleScreen === 1);
  if (problems.length) fail('console: ' + problems.join('\n'));
});

// vel-replay on a demo file: its exit status and what it said.
function nativeDemo(file) {
  const run = spawnSync(args.replay, [file], {encoding: 'utf8'});
  return {status: run.status, said: (run.stderr || '').trim()};
}

test('a game played in the browser, saved as a demo by the page\'s button, plays true in vel-replay', async ({page, base, problems}) => {
  const downloads = path.join(out, 'download');
  fs.rmSync(downloads, {recursive: true, force: true});
  fs.mkdirSync(downloads);
  const session = await page.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
  await openGame(page, base);
  await waitForState(page, 'the title screen', s => s.onTitleScreen === 1);
  await page.keyboard.press('Space');
  const started = await waitForState(page, 'the game to start', s => s.onTitleScreen === 0);
  await page.keyboard.down('ArrowRight');
  await waitForState(page, 'the fish to swim', s => s.scrollX >= started.scrollX + 40);
  await page.keyboard.down('ArrowDown');
  await new Promise(resolve => setTimeout(resolve, 300));
  // Escape, and a pause in the help with Down still held: the demo holds
  // what reached the game, at the frames it did.
  await page.keyboard.press('Escape');
  await page.click('#vel-help-open');
  await new Promise(resolve => setTimeout(resolve, 300));
  await page.keyboard.up('ArrowDown');
  await page.keyboard.press('Escape');
  await new Promise(resolve => setTimeout(resolve, 300));
  await page.keyboard.up('ArrowRight');
  await page.click('#vel-help-open');
  await page.click('#vel-demo');
  const file = path.join(downloads, 'vel-session.demo');
  const until = Date.now() + 10000;
  while (!fs.existsSync(file)) {
    if (Date.now() > until) fail('the button gave no demo file');
    await new Promise(resolve => setTimeout(resolve, 50));
  }
  const text = fs.readFileSync(file, 'utf8');
  for (const line of [/^demo 2$/m, /^[0-9]+ down space$/m, /^[0-9]+ up right$/m, /^end [0-9]+ [0-9a-f]{16}$/m]) {
    if (!line.test(text)) fail(`the demo has no line like ${line}:\n${text.slice(0, 400)}`);
  }
  const {status, said} = nativeDemo(file);
  if (status !== 0 || !/ran true/.test(said)) fail(`vel-replay: status ${status}: ${said}`);
  console.log(`    ${text.length} bytes; ${said}`);
  if (problems.length) fail('console: ' + problems.join('\n'));
});

test('a demo recorded by the desktop game plays true in the page, by ?demo= and by ?replay=, and a changed one does not', async ({page, base, problems}) => {
  // Recorded by vel --record under Xvfb (keys sent with xdotool): level 8,
  // swimming right until the fish is lost, a name typed for the highscores.
  const recorded = fs.readFileSync(path.join(fixtures, 'demo', 'desktop.demo'), 'utf8');
  // The same with the first press of Right one frame later.
  let moved = false;
  const late = recorded.replace(/^([0-9]+) down right$/m, (line, frame) => {
    moved = true;
    return `${Number(frame) + 1} down right`;
  });
  if (!moved) fail('the recorded demo has no Right key');
  const lastFrame = /^end ([0-9]+) /m.exec(recorded)[1];
  await inLanguage(page, ['en-US']);
  const cases = [
    {name: 'desktop.demo', text: recorded, outcome: 0, exitCode: 0, says: /ran true/},
    {name: 'late-key.demo', text: late, outcome: 1, exitCode: 4, says: new RegExp(`frame ${lastFrame}: the world differs`)},
  ];
  // Each demo is served under /fixtures/demo/ as the page would fetch any file.
  for (const c of cases) answers.set('/fixtures/demo/' + c.name, {status: 200, body: c.text});
  for (const c of cases) {
    const url = `fixtures/demo/${c.name}`;
    fs.writeFileSync(path.join(out, c.name), c.text);
    const native = nativeDemo(path.join(out, c.name));
    if (native.status !== c.exitCode) fail(`${c.name}: vel-replay gave status ${native.status}: ${native.said}`);

    const begun = Date.now();
    await page.goto(`${base}/index.html?demo=${encodeURIComponent(url)}`);
    await page.waitForFunction(() => window.velFirstFrameMs !== undefined, {timeout: 60000});
    await page.keyboard.press('Tab');  // fast-forward
    await page.waitForFunction(() => window.velDemoResult !== undefined, {timeout: 120000});
    const watched = await page.evaluate(() => window.velDemoResult);
    if (watched.outcome !== c.outcome) fail(`${c.name} watched: ${JSON.stringify(watched)}`);
    // The page says it too, beside the verdict drawn over the last picture.
    await page.waitForFunction(() => !document.getElementById('vel-message').hidden, {timeout: 10000});
    const message = await page.evaluate(() => document.getElementById('vel-message-text').textContent);
    if (!message.toLowerCase().includes(watched.report.toLowerCase())) fail(`${c.name}: the page says "${message}"`);
    await page.screenshot({path: path.join(out, `watched-${c.name}.png`)});
    const watchMs = Date.now() - begun;

    await page.goto(`${base}/index.html?replay=${encodeURIComponent(url)}`);
    await page.waitForFunction(() => window.velReplay && window.velReplay.done, {timeout: 120000});
    const replayed = await page.evaluate(() => ({exitCode: window.velReplay.exitCode, error: window.velReplay.error}));
    if (replayed.exitCode !== c.exitCode || !c.says.test(replayed.error || '')) {
      fail(`${c.name} by ?replay=: ${JSON.stringify(replayed)}`);
    }
    console.log(`    ${c.name}: watched in ${watchMs} ms: ${watched.report}; ?replay=: ${replayed.error}`);
  }
  if (problems.length) fail('console: ' + problems.join('\n'));
});

// A real vel-table on SQLite, started here beside the page's own server.
async function withTable(use) {
  const build = path.dirname(path.resolve(args.replay));
  const program = path.join(build, 'vel-table');
  if (!fs.existsSync(program)) fail(`no ${program}: build vel-table first`);
  const port = await new Promise(resolve => {
    const probe = require('net').createServer().listen(0, '127.0.0.1', () => {
      const {port: free} = probe.address();
      probe.close(() => resolve(free));
    });
  });
  const db = fs.mkdtempSync(path.join(os.tmpdir(), 'vel-web-table-'));
  const {spawn} = require('child_process');
  const child = spawn(program, ['--listen', `127.0.0.1:${port}`, '--db', `sqlite:${db}/table.sqlite`,
    '--workers', '1', '--allow-origin', '*'], {stdio: ['ignore', 'ignore', 'pipe']});
  let said = '';
  child.stderr.on('data', chunk => { said += chunk; });
  const url = `http://127.0.0.1:${port}`;
  try {
    for (let i = 0; ; ++i) {
      try {
        if ((await fetch(url + '/healthz')).ok) break;
      } catch (error) {
        if (i > 300 || child.exitCode !== null) fail('vel-table did not come up: ' + said);
      }
      await new Promise(resolve => setTimeout(resolve, 100));
    }
    return await use({url, bot: path.join(build, 'vel-make-table-game')});
  } finally {
    child.kill('SIGKILL');
    fs.rmSync(db, {recursive: true, force: true});
  }
}

// Sends a demo through the API as the game would, and waits for its verdict.
async function submitted(url, demo) {
  const posted = await fetch(url + '/api/v1/submissions', {method: 'POST', body: demo,
    headers: {'Content-Type': 'text/plain'}});
  const first = await posted.json();
  if (posted.status !== 202) fail(`POST answered ${posted.status}: ${JSON.stringify(first)}`);
  for (let i = 0; i < 600; ++i) {
    const state = await (await fetch(`${url}/api/v1/submissions/${first.id}`)).json();
    if (state.status === 'accepted' || state.status === 'rejected') return state;
    await new Promise(resolve => setTimeout(resolve, 100));
  }
  fail('no verdict in a minute');
}

test('the highscore table shows a real vel-table\'s entries with name, score and place, and each plays true from its link; a key moved is rejected with its frame', async ({page, base, problems}) => {
  await withTable(async ({url, bot}) => {
    const demo = execFileSync(bot, ['--seed', '3'], {stdio: ['ignore', 'pipe', 'ignore']}).toString();
    const accepted = await submitted(url, demo);
    if (accepted.status !== 'accepted' || !accepted.entry) fail('the bot\'s game: ' + JSON.stringify(accepted));
    // The same game with its first key a frame later differs at the end.
    let moved = false;
    // (the first press well after the game has begun whose next line is at
    // least two frames later, so that the frames still only go up).
    const lines = demo.split('\n');
    for (let i = 0; i + 1 < lines.length && !moved; ++i) {
      const at = /^([0-9]+) down /.exec(lines[i]);
      const next = /^([0-9]+) /.exec(lines[i + 1]);
      if (!at || !next || Number(at[1]) <= 200 || Number(next[1]) <= Number(at[1]) + 1) continue;
      lines[i] = lines[i].replace(/^[0-9]+/, String(Number(at[1]) + 1));
      moved = true;
    }
    const late = lines.join('\n');
    if (!moved) fail('the bot\'s demo has no key');
    const rejected = await submitted(url, late);
    const lastFrame = /^end ([0-9]+) /m.exec(demo)[1];
    if (rejected.status !== 'rejected' || String(rejected.frame) !== lastFrame ||
        !rejected.reason.includes(`Bild ${lastFrame}`)) {
      fail('the moved key: ' + JSON.stringify(rejected));
    }

    for (const [languages, heading] of [[['de-DE'], 'Bestenliste'], [['en-GB'], 'Highscore table']]) {
      await inLanguage(page, languages);
      await page.goto(`${base}/index.html?table=${encodeURIComponent(url)}`);
      await page.waitForFunction(() => window.velFirstFrameMs !== undefined, {timeout: 60000});
      await page.click('#vel-table-open');
      await page.waitForFunction(() => document.querySelectorAll('#vel-table tbody tr').length > 0, {timeout: 10000});
      const shown = await page.evaluate(() => ({
        heading: document.getElementById('vel-table-title').textContent,
        rows: [...document.querySelectorAll('#vel-table tbody tr')].map(row =>
          [...row.cells].map(cell => cell.textContent)),
        link: document.querySelector('#vel-table tbody a').getAttribute('href'),
      }));
      const entry = accepted.entry;
      if (shown.heading !== heading || shown.rows.length !== 1 ||
          shown.rows[0][0] !== '1' || shown.rows[0][1] !== entry.name ||
          shown.rows[0][2] !== String(entry.score) || shown.rows[0][3] !== String(entry.level)) {
        fail(`${languages}: the table shows ${JSON.stringify(shown)} for ${JSON.stringify(entry)}`);
      }
      if (languages[0] === 'de-DE') await page.screenshot({path: path.join(out, 'table.png')});
      // Escape closes it and gives the game its keys back.
      await page.keyboard.press('Escape');
      if (await page.evaluate(() => !document.getElementById('vel-table').hidden)) fail('Escape left the table open');
    }

    // Its link plays the entry in the page, to the last frame, true.
    await page.click('#vel-table-open');
    await page.waitForSelector('#vel-table tbody a');
    await Promise.all([page.waitForNavigation(), page.click('#vel-table tbody a')]);
    await page.waitForFunction(() => window.velFirstFrameMs !== undefined, {timeout: 60000});
    await page.keyboard.press('Tab');  // fast-forward
    await page.waitForFunction(() => window.velDemoResult !== undefined, {timeout: 120000});
    const watched = await page.evaluate(() => window.velDemoResult);
    if (watched.outcome !== 0) fail('the entry watched from its link: ' + JSON.stringify(watched));
  });
  if (problems.length) fail('console: ' + problems.join('\n'));
});

// Every record of every store of an IndexedDB database of the page's origin.
const indexedDbRecords = (page, name) => page.evaluate(name => new Promise((resolve, reject) => {
  const opening = indexedDB.open(name);
  opening.onerror = () => reject(opening.error);
  opening.onsuccess = () => {
    const db = opening.result;
    const stores = [...db.objectStoreNames];
    const records = {};
    if (stores.length === 0) {
      db.close();
      resolve(records);
      return;
    }
    const transaction = db.transaction(stores);
    for (const store of stores) {
      const keys = transaction.objectStore(store).getAllKeys();
      const values = transaction.objectStore(store).getAll();
      transaction.addEventListener('complete', () => {
        records[store] = keys.result.map((key, i) => [key, JSON.stringify(values.result[i],
          (k, v) => (ArrayBuffer.isView(v) ? Array.from(v) : v))]);
      });
    }
    transaction.oncomplete = () => { db.close(); resolve(records); };
  };
}), name);

// A stand-in for the Gamepad API, set up before the page loads: one
// standard pad whose buttons the test presses (window.velTestPad).
async function withTestPad(page) {
  await page.evaluateOnNewDocument(() => {
    const pad = {index: 0, id: 'test pad', connected: true, mapping: 'standard', axes: [0, 0, 0, 0],
      buttons: Array.from({length: 17}, () => ({pressed: false, value: 0}))};
    window.velTestPad = pad;
    navigator.getGamepads = () => [pad, null, null, null];
  });
}

// Presses the pad's button and lets go once `until` holds in the page.
async function padPress(page, index, until) {
  await page.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
  await page.evaluate(i => { window.velTestPad.buttons[i] = {pressed: true, value: 1}; }, index);
  await page.waitForFunction(until, {timeout: 5000, polling: 20});
  await page.evaluate(i => { window.velTestPad.buttons[i] = {pressed: false, value: 0}; }, index);
  await page.evaluate(() => new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

// A table game played in the test build of the page: the keys of a bot's
// table game reach it at their frames (16 frames for each one due), after
// the table's "play" button is pressed by the mouse, the keyboard (Tab to
// the corner's button, Enter, Tab to the play button, Enter), a gamepad
// (Y, down, A; withTestPad first) or a touch; resolves once the game has
// ended and the page has its demo.
async function playForTheTable(page, demo, by) {
  const fed = await page.evaluate(async text => {
    await velGame.fs('writeFile', '/feed.demo', text);
    return velGame.call('vel_test_feed', 'number', ['string', 'number'], ['/feed.demo', 16]);
  }, demo);
  if (fed !== 0) fail('the page took no keys to feed');
  const focused = () => page.evaluate(() => document.activeElement && document.activeElement.id);
  const tabTo = async id => {
    for (let i = 0; i < 12 && await focused() !== id; ++i) await page.keyboard.press('Tab');
    if (await focused() !== id) fail(`Tab never reached #${id}`);
  };
  const playShown = '#vel-table-play:not([hidden]):not([disabled])';
  if (by === 'keyboard') {
    await tabTo('vel-table-open');
    await page.keyboard.press('Enter');
    await page.waitForSelector(playShown, {timeout: 10000});
    await tabTo('vel-table-play');
    await page.keyboard.press('Enter');
  } else if (by === 'gamepad') {
    await padPress(page, 3, () => !document.getElementById('vel-table').hidden);
    await page.waitForSelector(playShown, {timeout: 10000});
    await padPress(page, 13, () => document.activeElement.id === 'vel-table-play');
    await padPress(page, 0, () => document.getElementById('vel-table').hidden);
  } else if (by === 'touch') {
    await page.tap('#vel-table-open');
    await page.waitForSelector(playShown, {timeout: 10000});
    await page.tap('#vel-table-play');
  } else {
    await page.click('#vel-table-open');
    await page.waitForSelector(playShown, {timeout: 10000});
    await page.click('#vel-table-play');
  }
  await page.waitForFunction(() => window.velTableGame && window.velTableGame.endedAt !== undefined,
    {timeout: 300000, polling: 200});
}

// The row of the table the page highlights, as shown.
const highlighted = page => page.evaluate(() => [...document.querySelectorAll('#vel-table tbody tr.mine')]
  .map(row => [...row.cells].map(cell => cell.textContent)));

test('a table game started by the keyboard in the page is sent, accepted with the bot\'s name and score, highlighted in the table and plays true from its link; the player\'s saves stay as they were', async ({page, base, problems}) => {
  await withTable(async ({url, bot}) => {
    const demo = execFileSync(bot, ['--seed', '9'], {stdio: ['ignore', 'pipe', 'ignore']}).toString();
    // What the bot's game is worth, told by a table of its own.
    const expected = await withTable(async ({url: other}) => (await submitted(other, demo)).entry);
    await inLanguage(page, ['de-DE']);
    await page.goto(`${base}/test/index.html?table=${encodeURIComponent(url)}`);
    await framesShown(page, 1);
    // The player's own game first, with a name saved: saves to leave alone.
    await waitForState(page, 'the title', s => s.onTitleScreen === 1);
    await page.keyboard.press('Space');
    await waitForState(page, 'a game', s => s.onTitleScreen === 0);
    const before = (await info(page)).saves;
    await page.evaluate(() => velGame.call('vel_test_end_game', null, ['number'], [4321]));
    await waitForState(page, 'the name prompt', s => s.enteringName === 1);
    await page.keyboard.type('OWN');
    await page.keyboard.press('Enter');
    await page.waitForFunction(async n => (await velGame.info()).saves > n, {timeout: 10000, polling: 100}, before);
    const saves = await indexedDbRecords(page, '/saves');
    if (!saves.FILE_DATA || saves.FILE_DATA.length === 0) fail('the player\'s game saved nothing: ' + JSON.stringify(saves).slice(0, 200));
    const savesWritten = (await info(page)).saves;

    await playForTheTable(page, demo, 'keyboard');
    await page.waitForFunction(() => window.velTableGame.state === 'accepted' && window.velTableGame.tableShownAt !== undefined,
      {timeout: 60000, polling: 50});
    const game = await page.evaluate(() => window.velTableGame);
    const shownMs = game.shownAt - game.endedAt;
    const entry = game.verdict.entry;
    if (entry.name !== expected.name || entry.score !== expected.score || entry.level !== expected.level || entry.rank !== 1) {
      fail(`the page's game was taken as ${JSON.stringify(entry)}, the bot's is ${JSON.stringify(expected)}`);
    }
    if (game.said !== 'Angenommen: Platz 1') fail(`the page says "${game.said}"`);
    const mine = await highlighted(page);
    if (mine.length !== 1 || mine[0][0] !== '1' || mine[0][1] !== expected.name || mine[0][2] !== String(expected.score)) {
      fail('the table highlights ' + JSON.stringify(mine));
    }
    const sheet = await page.evaluate(() => document.getElementById('vel-table-verdict').textContent);
    if (sheet !== 'Angenommen: Platz 1') fail(`the table says "${sheet}"`);
    // The player's saves: neither written nor changed by the table game.
    if ((await info(page)).saves !== savesWritten) fail('the table game flushed saves to IndexedDB');
    if (JSON.stringify(await indexedDbRecords(page, '/saves')) !== JSON.stringify(saves)) fail('the player\'s saves changed');
    // The README's picture of it.
    await page.setViewport({width: 960, height: 600});
    await page.evaluate(() => new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    await page.screenshot({path: path.join(out, 'table-mine.png')});
    await page.setViewport({width: 1280, height: 1000});
    console.log(`    ${entry.name} with ${entry.score} points in place ${entry.rank}, verdict shown ${shownMs.toFixed(0)} ms ` +
      `after the game's end, the table with it ${(game.tableShownAt - game.endedAt).toFixed(0)} ms`);

    // A second game of the session is not sent.
    const submissions = async () => (await (await fetch(`${url}/api/v1/table?limit=100`)).json()).entries.length;
    await page.keyboard.press('Escape');
    await waitForState(page, 'the title', s => s.onTitleScreen === 1);
    // (the title's keys after the bot's game: none are fed any more)
    await page.keyboard.press('Space');
    await waitForState(page, 'a second game', s => s.onTitleScreen === 0);
    await page.evaluate(() => velGame.call('vel_test_end_game', null, ['number'], [99999]));
    await waitForState(page, 'the name prompt', s => s.enteringName === 1);
    await page.keyboard.type('TWO');
    await page.keyboard.press('Enter');
    await waitForState(page, 'the title again', s => s.onTitleScreen === 1 && s.enteringName === 0);
    await new Promise(resolve => setTimeout(resolve, 1000));
    if (await page.evaluate(() => window.velTableGame.state) !== 'accepted' || await submissions() !== 1) {
      fail('the second game was sent');
    }
    if (JSON.stringify(await indexedDbRecords(page, '/saves')) !== JSON.stringify(saves)) fail('the second game changed the player\'s saves');

    // Its link plays it in the page, true to its last frame.
    await page.click('#vel-table-open');
    await page.waitForSelector('#vel-table tbody tr.mine a');
    await Promise.all([page.waitForNavigation(), page.click('#vel-table tbody tr.mine a')]);
    await page.waitForFunction(() => window.velFirstFrameMs !== undefined, {timeout: 60000});
    await page.keyboard.press('Tab');  // fast-forward
    await page.waitForFunction(() => window.velDemoResult !== undefined, {timeout: 120000});
    const watched = await page.evaluate(() => window.velDemoResult);
    if (watched.outcome !== 0) fail('the entry watched from its link: ' + JSON.stringify(watched));
  });
  if (problems.length) fail('console: ' + problems.join('\n'));
});

test('a table game that ends without a name is refused, and the page says why in the table\'s words', async ({page, base, problems}) => {
  await withTable(async ({url, bot}) => {
    // The bot's game with seed 4 ends with too few points for a name.
    const demo = execFileSync(bot, ['--seed', '4'], {stdio: ['ignore', 'pipe', 'ignore']}).toString();
    await inLanguage(page, ['de-DE']);
    await page.goto(`${base}/test/index.html?table=${encodeURIComponent(url)}`);
    await framesShown(page, 1);
    await playForTheTable(page, demo, 'mouse');
    await page.waitForFunction(() => window.velTableGame.state === 'rejected', {timeout: 60000, polling: 50});
    const game = await page.evaluate(() => window.velTableGame);
    const sheet = await page.evaluate(() => document.getElementById('vel-table-verdict').textContent);
    if (!game.verdict.reason || sheet !== `Abgelehnt: ${game.verdict.reason}` || game.said !== sheet) {
      fail(`the page says "${sheet}" for ${JSON.stringify(game.verdict)}`);
    }
    if ((await highlighted(page)).length !== 0) fail('a refused game is highlighted');
    console.log(`    "${sheet}"`);
  });
  if (problems.length) fail('console: ' + problems.join('\n'));
});

test('offline, a table game waits in IndexedDB and is sent once the page is online again, by the online event and at the next visit; a gamepad and a touch start one', async ({page, browser, base, problems}) => {
  await withTable(async ({url, bot}) => {
    const address = `${base}/test/index.html?table=${encodeURIComponent(url)}`;
    await inLanguage(page, ['de-DE']);
    // The first by a gamepad on a desktop, the second by touch on a phone.
    for (const [seed, back, by] of [['8', 'online event', 'gamepad'], ['13', 'next visit', 'touch']]) {
      const demo = execFileSync(bot, ['--seed', seed], {stdio: ['ignore', 'pipe', 'ignore']}).toString();
      let tab = page;
      if (back === 'next visit') {
        await page.goto('about:blank');
        tab = await browser.newPage();
        await inLanguage(tab, ['de-DE']);
        await emulate(tab, {width: 390, height: 844, dpr: 3, touch: true});
      } else {
        await withTestPad(tab);
      }
      await tab.goto(address);
      await framesShown(tab, 1);
      await tab.setOfflineMode(true);
      await playForTheTable(tab, demo, by);
      await tab.waitForFunction(() => window.velTableGame.state === 'waiting', {timeout: 20000, polling: 50});
      const said = await tab.evaluate(() => document.getElementById('vel-message-text').textContent);
      if (!/wartet auf Verbindung/.test(said)) fail(`${back}: offline the page says "${said}"`);
      const waiting = (await indexedDbRecords(tab, 'vel-table-outbox')).demos || [];
      const kept = waiting.length === 1 ? JSON.parse(waiting[0][1]) : {};
      if (typeof kept.demo !== 'string' || !/^save Level\.sav -$/m.test(kept.demo) || !/^end [0-9]+ /m.test(kept.demo)) {
        fail(`${back}: the outbox holds ${JSON.stringify(waiting).slice(0, 200)}`);
      }
      if (back === 'online event') {
        await tab.setOfflineMode(false);
      } else {
        // Gone with the page; the next visit, online, sends it.
        await tab.screenshot({path: path.join(out, 'table-phone-waiting.png')});
        await tab.close();
        tab = page;
        await tab.goto(address);
      }
      await tab.waitForFunction(() => window.velTableGame && window.velTableGame.state === 'accepted' &&
        window.velTableGame.tableShownAt !== undefined, {timeout: 60000, polling: 50});
      const entry = await tab.evaluate(() => window.velTableGame.verdict.entry);
      const mine = await highlighted(tab);
      if (mine.length !== 1 || mine[0][1] !== entry.name || mine[0][0] !== String(entry.rank)) {
        fail(`${back}: the table highlights ${JSON.stringify(mine)} for ${JSON.stringify(entry)}`);
      }
      const left = (await indexedDbRecords(tab, 'vel-table-outbox')).demos || [];
      if (left.length !== 0) fail(`${back}: the outbox still holds ${left.length}`);
      console.log(`    ${back}: ${entry.name} with ${entry.score} points accepted in place ${entry.rank}`);
    }
  });
  if (problems.filter(p => !/ERR_INTERNET_DISCONNECTED|request failed/.test(p)).length) fail('console: ' + problems.join('\n'));
});

test('the page players get has no test entries', async ({page, base}) => {
  // The test build's hooks are there, to show that the look finds them.
  const exports = async where => {
    await page.goto(`${base}/${where}index.html`);
    await framesShown(page, 1);
    return (await info(page)).exports.filter(k => /^_vel_test/.test(k));
  };
  const players = await exports('');
  if (players.length) fail('the page players get exports ' + players.join(', '));
  const tests = await exports('test/');
  if (tests.join() !== '_vel_test_end_game,_vel_test_feed,_vel_test_state') fail('the test build exports ' + tests.join(', '));
});

// ---- Phones, tablets, touch, gamepads, the name field, offline.

// A device as Chromium emulates it; touch screens get touch events.
async function emulate(page, {width, height, dpr, touch}) {
  await page.emulate({viewport: {width, height, deviceScaleFactor: dpr, isMobile: touch, hasTouch: touch,
    isLandscape: width > height},
  userAgent: await page.browser().userAgent()});
}

// Touch points sent through the DevTools protocol, as a touch screen sends
// them; one session per page, which keeps the touches that are down.
const sessions = new WeakMap();
async function touches(page, type, points) {
  if (!sessions.has(page)) sessions.set(page, await page.target().createCDPSession());
  await sessions.get(page).send('Input.dispatchTouchEvent', {type,
    touchPoints: points.map(([x, y, id]) => ({x, y, id, radiusX: 5, radiusY: 5, force: 1}))});
}

async function centreOf(page, selector) {
  const box = await (await page.$(selector)).boundingBox();
  return [box.x + box.width / 2, box.y + box.height / 2, box];
}

// Whole phones and tablets: the sizes are what fits beside or below the
// touch controls, at a whole factor of device pixels where that fills well
// (the 320 x 480 phone); a tablet gives up its whole factor for the room.
const devices = [
  {name: 'a phone in portrait', width: 390, height: 844, dpr: 3, touch: true, expect: [390, 292.5], place: 'below'},
  {name: 'a phone in landscape', width: 844, height: 390, dpr: 3, touch: true, expect: [520, 390], place: 'side'},
  {name: 'a small phone in portrait', width: 320, height: 480, dpr: 2, touch: true, expect: [320, 240], place: 'below'},
  {name: 'a tablet in landscape', width: 1180, height: 820, dpr: 2, touch: true, expect: [910, 682.5], place: 'side'},
  {name: 'a small tablet in landscape', width: 1024, height: 768, dpr: 2, touch: true, expect: [802.6666, 602], place: 'below'},
  {name: 'a 1080p desktop', width: 1920, height: 1080, dpr: 1, touch: false, expect: [1280, 960]},
];

test('phones, tablets and desktops show the whole picture as large as fits', async ({page, base, problems}) => {
  for (const device of devices) {
    await emulate(page, device);
    await openGame(page, base);
    // A touch on the black beside the picture shows the touch controls.
    if (device.touch) {
      await touches(page, 'touchStart', [[2, 70, 1]]);
      await touches(page, 'touchEnd', []);
    }
    const seen = await page.evaluate(() => {
      const rect = e => { const r = e.getBoundingClientRect(); return {x: r.x, y: r.y, w: r.width, h: r.height}; };
      const controls = [...document.querySelectorAll('#vel-touch [data-vel-key]')]
        .filter(e => e.offsetParent !== null).map(e => Object.assign(rect(e), {key: e.dataset.velKey}));
      return {canvas: rect(document.getElementById('vel-screen')), controls,
        place: document.getElementById('vel-touch').dataset.place,
        scroll: [document.scrollingElement.scrollWidth, document.scrollingElement.scrollHeight],
        view: [innerWidth, innerHeight]};
    });
    const {canvas: c} = seen;
    const what = `${device.name} (${device.width} x ${device.height})`;
    if (Math.abs(c.w - device.expect[0]) > 0.5 || Math.abs(c.h - device.expect[1]) > 0.5) {
      fail(`${what}: the picture is ${c.w} x ${c.h}, not ${device.expect.join(' x ')}`);
    }
    if (c.x < -0.01 || c.y < -0.01 || c.x + c.w > device.width + 0.01 || c.y + c.h > device.height + 0.01) {
      fail(`${what}: the picture at ${JSON.stringify(c)} is cut off`);
    }
    if (seen.scroll[0] > seen.view[0] || seen.scroll[1] > seen.view[1]) fail(`${what}: the page scrolls`);
    const keys = seen.controls.map(e => e.key).sort().join();
    if (device.touch) {
      if (keys !== 'down,enter,f5,left,right,space,up') fail(`${what}: touch controls ${keys}`);
      if (seen.place !== device.place) fail(`${what}: the controls are placed ${seen.place}, not ${device.place}`);
      for (const e of seen.controls) {
        if (e.w < 44 || e.h < 44) fail(`${what}: the ${e.key} control is only ${e.w} x ${e.h}`);
        const overlaps = e.x < c.x + c.w && c.x < e.x + e.w && e.y < c.y + c.h && c.y < e.y + e.h;
        if (overlaps && device.place !== 'over') fail(`${what}: the ${e.key} control covers the picture`);
      }
    } else if (keys !== '') {
      fail(`${what}: touch controls without a touch: ${keys}`);
    }
    console.log(`    ${what}: ${c.w} x ${c.h} at ${c.x}, ${c.y}${device.touch ? ', controls ' + seen.place : ''}`);
    await page.screenshot({path: path.join(out, `device-${devices.indexOf(device)}.png`)});
  }
  // Whole pixels only: the landscape phone's picture at 2 device pixels,
  // and still so after a reload.
  await emulate(page, devices[1]);
  await openGame(page, base);
  await page.click('#vel-help-open');
  await page.click('#vel-whole');
  await page.click('#vel-help-close');
  await openGame(page, base);
  await touches(page, 'touchStart', [[2, 70, 1]]);
  await touches(page, 'touchEnd', []);
  const whole = await page.evaluate(() => document.getElementById('vel-screen').getBoundingClientRect().width);
  if (Math.abs(whole - 640 * 2 / 3) > 0.5) fail(`whole pixels only: the picture is ${whole} wide, not ${640 * 2 / 3}`);
  console.log(`    whole pixels only, after a reload: ${whole.toFixed(1)} wide`);
  await page.evaluate(() => localStorage.clear());
  if (problems.length) fail('console: ' + problems.join('\n'));
});

test('touch starts a game, the pad swims the fish in eight directions, several touches at once', async ({page, base}) => {
  await emulate(page, devices[1]);
  await openGame(page, base);
  await waitForState(page, 'the title screen', s => s.onTitleScreen === 1);
  const [cx, cy] = await centreOf(page, '#vel-screen');
  await touches(page, 'touchStart', [[cx, cy, 1]]);
  await touches(page, 'touchEnd', []);
  await waitForState(page, 'a game started by a tap', s => s.onTitleScreen === 0);
  const [px, py, pad] = await centreOf(page, '#vel-pad');
  const r = pad.width * 0.4;
  // Right, then sliding to down-right, down, and on to up-left without lifting.
  const slide = [
    [r, 0, 2, 0], [r * 0.7, r * 0.7, 2, 2], [0, r, 0, 2], [-r, 0, -2, 0], [-r * 0.7, -r * 0.7, -2, -2]];
  for (const [i, [dx, dy, wantX, wantY]] of slide.entries()) {
    await touches(page, i === 0 ? 'touchStart' : 'touchMove', [[px + dx, py + dy, 1]]);
    await waitForState(page, `swimming ${wantX}, ${wantY}`, s => s.swimDx === wantX && s.swimDy === wantY);
  }
  // A second finger on the sound button while the first holds the pad.
  const before = await state(page);
  const [fx, fy] = await centreOf(page, '[data-vel-key=f5]');
  await touches(page, 'touchStart', [[px - r * 0.7, py - r * 0.7, 1], [fx, fy, 2]]);
  await touches(page, 'touchEnd', [[fx, fy, 2]]);  // the protocol names the finger that lifts
  const after = await waitForState(page, 'the sound switched', s => s.soundOn !== before.soundOn);
  if (after.swimDx !== -2 || after.swimDy !== -2) fail('the pad let go when a second finger touched: ' + JSON.stringify(after).slice(0, 200));
  await touches(page, 'touchEnd', []);
  await waitForState(page, 'the fish to stop on lifting', s => s.swimDx === 0 && s.swimDy === 0);
  console.log(`    sound ${before.soundOn} -> ${after.soundOn} with the pad held`);
  await page.screenshot({path: path.join(out, 'phone-landscape.png')});
});

test('a name typed into the text field lands in the highscore table and survives a reload', async ({page, base}) => {
  await emulate(page, devices[0]);
  await openGame(page, base);
  const [cx, cy] = await centreOf(page, '#vel-screen');
  await touches(page, 'touchStart', [[cx, cy, 1]]);
  await touches(page, 'touchEnd', []);
  await waitForState(page, 'the game to start', s => s.onTitleScreen === 0);
  const saves = (await info(page)).saves;
  await page.evaluate(() => velGame.call('vel_test_end_game', null, ['number'], [5432]));
  await waitForState(page, 'the name prompt', s => s.enteringName === 1);
  await page.waitForFunction(() => document.activeElement === document.getElementById('vel-name'), {timeout: 5000})
    .catch(() => fail('the name field is not focused'));
  // What a screen keyboard does: text into the field, no key codes.
  const session = await page.target().createCDPSession();
  await session.send('Input.insertText', {text: 'Fin'});
  await waitForState(page, 'three letters', s => s.nameLength === 3);
  await page.keyboard.press('Enter');
  await waitForState(page, 'the name in the table', s => s.enteringName === 0);
  await expectNameAfterReload(page, base, saves, 5432, 'FIN');
});

test('a gamepad starts the game and swims the fish', async ({page, base}) => {
  // A stand-in for the Gamepad API: one standard pad whose buttons and
  // stick the test moves.
  await page.evaluateOnNewDocument(() => {
    const pad = {index: 0, id: 'test pad', connected: true, mapping: 'standard', axes: [0, 0, 0, 0],
      buttons: Array.from({length: 17}, () => ({pressed: false, value: 0}))};
    window.velTestPad = pad;
    window.velTestPadLooks = 0;
    navigator.getGamepads = () => {
      ++window.velTestPadLooks;
      return [pad, null, null, null];
    };
  });
  await openGame(page, base);
  await waitForState(page, 'the title screen', s => s.onTitleScreen === 1);
  // No look at the gamepads before the browser announces one: the first
  // look starts the browser's watching for them.
  await framesShown(page, (await info(page)).framesShown + 30, 5000);
  const looks = await page.evaluate(() => window.velTestPadLooks);
  if (looks !== 0) fail(`the page looked at the gamepads ${looks} times before one was announced`);
  await page.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
  const button = (index, down) => page.evaluate((i, d) => {
    window.velTestPad.buttons[i] = {pressed: d, value: d ? 1 : 0};
  }, index, down);
  const axis = (index, value) => page.evaluate((i, v) => { window.velTestPad.axes[i] = v; }, index, value);
  await button(0, true);
  await waitForState(page, 'A to start the game', s => s.onTitleScreen === 0);
  await button(0, false);
  await axis(0, 0.9);
  await waitForState(page, 'the stick to swim right', s => s.swimDx === 2);
  await axis(0, 0.4);  // between letting go and pushing: still held
  await new Promise(resolve => setTimeout(resolve, 200));
  if ((await state(page)).swimDx !== 2) fail('the stick let go above its release point');
  await axis(0, 0);
  await waitForState(page, 'the stick to let go', s => s.swimDx === 0);
  await button(12, true);
  await waitForState(page, 'the D-pad to swim up', s => s.swimDy === -2);
  await button(12, false);
  await waitForState(page, 'the D-pad to let go', s => s.swimDy === 0);
  const before = await state(page);
  await button(8, true);
  await waitForState(page, 'Back to switch the sound', s => s.soundOn !== before.soundOn);
});

test('the page reloads and plays with the network off, and is installable', async ({page, base, problems}) => {
  await page.goto(`${base}/index.html`);
  await framesShown(page, 1);
  await page.waitForFunction(async () => (await navigator.serviceWorker.ready).active !== null, {timeout: 30000});
  const session = await page.target().createCDPSession();
  const {installabilityErrors} = await session.send('Page.getInstallabilityErrors');
  if (installabilityErrors.length) fail('not installable: ' + JSON.stringify(installabilityErrors));
  await page.setOfflineMode(true);
  try {
    await page.reload();
    await framesShown(page, 30);
    const message = await page.evaluate(() => document.getElementById('vel-message').hidden);
    if (!message) fail('offline, the page shows an error');
    const controlled = await page.evaluate(() => navigator.serviceWorker.controller !== null);
    if (!controlled) fail('the offline page is not served by the service worker');
  } finally {
    await page.setOfflineMode(false);
  }
  console.log('    no installability errors; offline reload played 30 frames');
  if (problems.filter(p => !/ERR_INTERNET_DISCONNECTED/.test(p)).length) fail('console: ' + problems.join('\n'));
});

// A page in a browser context of its own: no service worker, storage or
// cache of the other tests; with its own server, for the bytes it fetches.
async function freshVisit(browser, use) {
  const sent = {bytes: 0, files: []};
  const listener = server(path.resolve(args.site), path.resolve(args['test-site']), undefined, sent, answers);
  await new Promise(resolve => listener.listen(0, '127.0.0.1', resolve));
  const context = await browser.createBrowserContext();
  try {
    return await use(await context.newPage(), `http://127.0.0.1:${listener.address().port}`, sent);
  } finally {
    await context.close();
    listener.close();
  }
}

test('a first visit from a server that compresses nothing stays within 1.2 MB', async ({browser}) => {
  await freshVisit(browser, async (page, base, sent) => {
    const begun = Date.now();
    await page.goto(`${base}/index.html`);
    await framesShown(page, 1);
    const firstFrame = await page.evaluate(() => window.velFirstFrameMs);
    // Everything the service worker keeps has come too by then.
    await page.waitForFunction(async () => (await navigator.serviceWorker.ready).active !== null, {timeout: 30000});
    await new Promise(resolve => setTimeout(resolve, 1000));
    console.log(`    ${sent.bytes} bytes in ${sent.files.length} files (${sent.files.join(' ')}), ` +
      `first frame after ${firstFrame.toFixed(0)} ms (${Date.now() - begun} ms in all)`);
    if (sent.bytes > 1.2e6) fail(`a first visit takes ${sent.bytes} bytes`);
    // The game's worker fetched and unpacked its files: the page's main
    // thread never held them, nor has to collect them later.
    const onPage = await page.evaluate(() => performance.getEntriesByType('resource').map(e => e.name)
      .filter(name => /game\.(js|wasm|data)/.test(name)));
    if (onPage.length) fail('the page itself fetched ' + onPage.join(' '));
  });
});

test('the page shows a loading bar, and an error when a file cannot be fetched; without unpacking it loads the plain files', async ({browser}) => {
  await freshVisit(browser, async (page, base) => {
    const session = await page.target().createCDPSession();
    await session.send('Network.enable');
    // A slow line: the bar shows what has arrived.
    await session.send('Network.emulateNetworkConditions',
      {offline: false, latency: 20, downloadThroughput: 400 * 1024, uploadThroughput: 100 * 1024});
    await page.goto(`${base}/test/index.html`);
    await page.waitForFunction(() => {
      const bar = document.getElementById('vel-progress');
      return bar.value > 0 && bar.value < bar.max && !document.getElementById('vel-loading').hidden;
    }, {timeout: 20000, polling: 50}).catch(() => fail('no loading bar while the files came'));
    const text = await page.evaluate(() => document.getElementById('vel-progress-text').textContent);
    await framesShown(page, 1);
    await page.waitForFunction(() => document.getElementById('vel-loading').hidden, {timeout: 60000});
    console.log(`    "${text}" on the way`);
  });
  await freshVisit(browser, async (page, base) => {
    answers.set('/game.data.gz', {status: 404});
    await page.goto(`${base}/index.html`);
    await page.waitForFunction(() => !document.getElementById('vel-message').hidden, {timeout: 20000})
      .catch(() => fail('no error on the page for a missing file'));
    const message = await page.evaluate(() => document.getElementById('vel-message-text').textContent);
    if (!/game\.data/.test(message)) fail('the error does not name the file: ' + message);
    console.log(`    "${message}"`);
    answers.delete('/game.data.gz');
  });
  // A browser that cannot unpack: the game's worker loads the plain files
  // itself, and the bar still shows them coming.
  await freshVisit(browser, async (page, base, sent) => {
    await page.evaluateOnNewDocument(() => { delete window.DecompressionStream; });
    await page.goto(`${base}/test/index.html`);
    await framesShown(page, 1);
    const {inWorker} = await info(page);
    const bar = await page.evaluate(() => [document.getElementById('vel-progress').value,
      document.getElementById('vel-progress').max]);
    const plain = ['game.js', 'game.wasm', 'game.data'].map(name => '/test/' + name);
    if (!plain.every(file => sent.files.includes(file)) || sent.files.some(file => file.endsWith('.gz'))) {
      fail('without unpacking the page fetched ' + sent.files.join(' '));
    }
    if (!inWorker || !(bar[0] > 0 && bar[0] === bar[1])) fail(`plain files: worker ${inWorker}, bar ${bar}`);
    console.log(`    without unpacking: ${plain.join(' ')} fetched by the game's worker, bar at ${bar[0]} of ${bar[1]}`);
  });
});

// ---- The site folder, the page's words, and the page as new players find it.

test('the site folder holds the page\'s files and nothing else', async () => {
  const expected = ['index.html', 'words.js', 'page.js', 'host.js', 'sw.js', 'manifest.webmanifest',
    'icon-180.png', 'icon-192.png', 'icon-512.png', 'game.js', 'game.wasm', 'game.data',
    'game.js.gz', 'game.wasm.gz', 'game.data.gz'].sort();
  const found = fs.readdirSync(path.resolve(args.site)).sort();
  if (found.join() !== expected.join()) {
    fail(`the site folder holds ${found.filter(f => !expected.includes(f)).join(' ') || 'nothing more'}, ` +
      `lacks ${expected.filter(f => !found.includes(f)).join(' ') || 'nothing'}`);
  }
  // Every file the page keeps for offline play is in the folder.
  const kept = /const FILES = (\[[^]*?\]);/.exec(fs.readFileSync(path.join(path.resolve(args.site), 'sw.js'), 'utf8'));
  const missing = JSON.parse(kept[1]).map(([name]) => name).filter(name => !found.includes(name));
  if (missing.length) fail('sw.js keeps files the folder lacks: ' + missing.join(' '));
});

// The page with the browser's language set (navigator.languages).
async function inLanguage(page, languages) {
  // Configurable, so that a later call on the same page sets another.
  await page.evaluateOnNewDocument(list => {
    Object.defineProperty(navigator, 'languages', {get: () => list, configurable: true});
    Object.defineProperty(navigator, 'language', {get: () => list[0], configurable: true});
  }, languages);
}

test('the page speaks German, and English where the browser\'s language is not German', async ({page, base, problems}) => {
  // The table: every entry in both languages, every word the page names in it.
  const table = await (async () => {
    await page.goto(`${base}/index.html`);
    return page.evaluate(() => velWords.names.map(name => [name, Object.keys(velWords.both(name)).sort().join()]));
  })();
  const lacking = table.filter(([, langs]) => langs !== 'de,en').map(([name]) => name);
  if (lacking.length) fail('entries without both languages: ' + lacking.join(' '));
  const html = fs.readFileSync(path.join(path.resolve(args.site), 'index.html'), 'utf8');
  const named = [...html.matchAll(/data-words(?:-label|-html)?="([^"]+)"/g)].map(m => m[1]);
  const unknown = named.filter(name => !table.some(([entry]) => entry === name));
  if (unknown.length) fail('index.html names words the table lacks: ' + unknown.join(' '));
  for (const [languages, lang, words] of [[['de-DE', 'en'], 'de', /Zurück zum Spiel/], [['fr-FR', 'de'], 'en', /Back to the game/],
    [['en-GB'], 'en', /Back to the game/]]) {
    const other = await page.browser().createBrowserContext();
    try {
      const tab = await other.newPage();
      await inLanguage(tab, languages);
      await tab.goto(`${base}/index.html`);
      await framesShown(tab, 1);
      const seen = await tab.evaluate(() => ({lang: document.documentElement.lang, help: document.getElementById('vel-help').textContent,
        loading: document.getElementById('vel-loading').textContent}));
      if (seen.lang !== lang || !words.test(seen.help)) fail(`${languages}: lang ${seen.lang}, help "${seen.help.slice(0, 80)}"`);
      console.log(`    ${languages.join(',')}: lang="${seen.lang}", "${seen.loading.trim()}"`);
    } finally {
      await other.close();
    }
  }
  if (problems.length) fail('console: ' + problems.join('\n'));
});

// Boxes of the page's controls that are shown: the touch pad and buttons,
// the help and full-screen buttons.
const controlBoxes = page => page.evaluate(() => [...document.querySelectorAll('#vel-pad, #vel-touch button, #vel-corner button')]
  .filter(e => e.offsetParent !== null)
  .map(e => { const r = e.getBoundingClientRect(); return {name: e.dataset.velKey || e.id, x: r.x, y: r.y, w: r.width, h: r.height}; }));

test('the controls never lie one over another and are at least 44 px, from 280 to 1400 px wide and high', async ({page, base}) => {
  await openGame(page, base);
  // The touch controls come with a touch.
  await page.evaluate(() => window.dispatchEvent(new PointerEvent('pointerdown', {pointerType: 'touch'})));
  let sizes = 0;
  const places = {};
  for (let width = 280; width <= 1400; width += 40) {
    for (let height = 280; height <= 1400; height += 40) {
      await page.setViewport({width, height});
      await page.waitForFunction((w, h) => innerWidth === w && innerHeight === h, {}, width, height);
      // Laid out again: the page answers the resize before the next frame.
      await page.evaluate(() => new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      const boxes = await controlBoxes(page);
      const place = await page.evaluate(() => document.getElementById('vel-touch').dataset.place);
      places[place] = (places[place] || 0) + 1;
      const what = `${width} x ${height} (${place})`;
      if (boxes.length !== 7) fail(`${what}: ${boxes.length} controls shown: ${boxes.map(b => b.name)}`);
      for (const [i, a] of boxes.entries()) {
        if (a.w < 44 || a.h < 44) fail(`${what}: ${a.name} is ${a.w} x ${a.h}`);
        if (a.x < 0 || a.y < 0 || a.x + a.w > width || a.y + a.h > height) fail(`${what}: ${a.name} ${JSON.stringify(a)} lies off the page`);
        for (const b of boxes.slice(i + 1)) {
          if (a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h) {
            fail(`${what}: ${a.name} ${JSON.stringify(a)} and ${b.name} ${JSON.stringify(b)} overlap`);
          }
        }
      }
      ++sizes;
    }
  }
  console.log(`    ${sizes} sizes, controls ${Object.entries(places).map(([p, n]) => `${p} ${n}`).join(', ')}`);
  // The table's sheet over it all: its buttons and links the same, on a
  // small phone, phones both ways, a tablet and a desktop. (The table named
  // answers nothing: the sheet shows its buttons and the failure.)
  await page.goto(`${base}/test/index.html?table=${encodeURIComponent('http://127.0.0.1:9')}`);
  await framesShown(page, 1);
  for (const [width, height] of [[280, 280], [320, 568], [568, 320], [1024, 768], [1400, 1400]]) {
    await page.setViewport({width, height});
    await page.evaluate(() => window.velTable.open());
    const boxes = await page.evaluate(() => [...document.querySelectorAll('#vel-table button, #vel-table a')]
      .filter(e => e.offsetParent !== null)
      .map(e => { const r = e.getBoundingClientRect(); return {name: e.id || e.textContent, x: r.x, y: r.y, w: r.width, h: r.height}; }));
    const what = `the table at ${width} x ${height}`;
    if (!boxes.some(b => b.name === 'vel-table-play')) fail(`${what}: no button to play for the table`);
    for (const [i, a] of boxes.entries()) {
      if (a.w < 44 || a.h < 44) fail(`${what}: ${a.name} is ${a.w} x ${a.h}`);
      if (a.x < 0 || a.x + a.w > width) fail(`${what}: ${a.name} ${JSON.stringify(a)} lies off the page`);
      for (const b of boxes.slice(i + 1)) {
        if (a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h) {
          fail(`${what}: ${a.name} ${JSON.stringify(a)} and ${b.name} ${JSON.stringify(b)} overlap`);
        }
      }
    }
    await page.evaluate(() => window.velTable.close());
  }
});

// The frame the game's line in the test build's state is of.
const frameNow = async page => {
  const line = await page.evaluate(() => velGame.call('vel_test_state', 'string'));
  return line ? JSON.parse(line).frame : -1;
};

test('Escape never ends the game, and the help pauses it', async ({page, base, problems}) => {
  await openGame(page, base);
  await waitForState(page, 'the title screen', s => s.onTitleScreen === 1);
  // On the title: nothing.
  await page.keyboard.press('Escape');
  const onTitle = await frameNow(page);
  await framesShown(page, (await info(page)).framesShown + 20, 5000);
  if (await frameNow(page) <= onTitle) fail('the game stopped after Escape on the title');
  await page.keyboard.press('Space');
  const started = await waitForState(page, 'the game to start', s => s.onTitleScreen === 0);
  await page.keyboard.down('ArrowRight');
  await waitForState(page, 'the fish to swim', s => s.swimDx === 2);
  await page.keyboard.press('Escape');
  await waitForState(page, 'the game to go on after Escape', s => s.scrollX >= started.scrollX + 40);
  // The help: no frame runs, no key reaches the game, held keys are let go.
  await page.click('#vel-help-open');
  await new Promise(resolve => setTimeout(resolve, 200));
  const paused = await frameNow(page);
  const pausedState = await state(page);
  await page.keyboard.up('ArrowRight');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('KeyA');
  await new Promise(resolve => setTimeout(resolve, 700));
  const still = await state(page);
  if (await frameNow(page) !== paused) fail(`frames ran while the help was open: ${paused} -> ${await frameNow(page)}`);
  if (JSON.stringify(still) !== JSON.stringify(pausedState)) fail('the paused game changed');
  const shot = path.join(out, 'help-open.png');
  await page.screenshot({path: shot});
  // Escape closes the help; the game goes on from where it was, the held
  // key let go.
  await page.keyboard.press('Escape');
  if (await page.evaluate(() => !document.getElementById('vel-help').hidden)) fail('Escape did not close the help');
  const resumed = await waitForState(page, 'frames after the help', s => s.swimDx === 0);
  if (resumed.facingRight !== 1) fail('Left pressed in the help reached the game');
  await framesShown(page, (await info(page)).framesShown + 10, 5000);
  const after = await frameNow(page);
  if (after <= paused || after > paused + 60) fail(`after the help the game is at frame ${after}, paused at ${paused}`);
  // Full screen: Escape leaves it, the game goes on.
  await page.click('#vel-full');
  await page.waitForFunction(() => document.fullscreenElement !== null, {timeout: 5000});
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.fullscreenElement === null, {timeout: 5000})
    .catch(() => fail('Escape did not leave full screen'));
  const last = await frameNow(page);
  await framesShown(page, (await info(page)).framesShown + 10, 5000);
  if (await frameNow(page) <= last) fail('the game stopped after Escape in full screen');
  if (await page.evaluate(() => !document.getElementById('vel-message').hidden)) fail('the page shows a message');
  console.log(`    paused at frame ${paused} for 0.7 s, went on to ${after}`);
  if (problems.length) fail('console: ' + problems.join('\n'));
});

test('the name prompt: the field shows what the game took, below its prompt, on a phone, a tablet and a desktop', async ({page, base}) => {
  await inLanguage(page, ['de-DE']);
  for (const device of [devices[2], devices[0], devices[1], devices[4], devices[5]]) {
    await emulate(page, device);
    await openGame(page, base);
    await page.keyboard.press('Space');
    await waitForState(page, 'the game to start', s => s.onTitleScreen === 0);
    if (device.touch) {
      await touches(page, 'touchStart', [[2, 2, 1]]);
      await touches(page, 'touchEnd', []);
    }
    await page.evaluate(() => velGame.call('vel_test_end_game', null, ['number'], [4711]));
    await waitForState(page, 'the name prompt', s => s.enteringName === 1);
    await page.waitForFunction(() => document.activeElement === document.getElementById('vel-name'), {timeout: 5000})
      .catch(() => fail('the name field is not focused'));
    const session = await page.target().createCDPSession();
    // A screen keyboard's text (a digit the game would not take among it),
    // then a real key.
    await session.send('Input.insertText', {text: 'Fi4n'});
    await page.keyboard.press('KeyE');
    await waitForState(page, 'four letters', s => s.nameLength === 4);
    await page.waitForFunction(() => document.getElementById('vel-name').value === 'FINE', {timeout: 5000})
      .catch(async () => fail(`the field shows "${await page.evaluate(() => document.getElementById('vel-name').value)}"`));
    const seen = await page.evaluate(() => {
      const rect = e => { const r = e.getBoundingClientRect(); return {x: r.x, y: r.y, w: r.width, h: r.height}; };
      return {canvas: rect(document.getElementById('vel-screen')), box: rect(document.getElementById('vel-name-box')),
        field: rect(document.getElementById('vel-name')), label: document.querySelector('#vel-name-box label').textContent};
    });
    const what = `${device.name} (${device.width} x ${device.height})`;
    const scale = seen.canvas.w / 640;
    // The game's prompt: rows 196 to 352 of the picture.
    const promptBottom = seen.canvas.y + 352 * scale;
    if (seen.field.y < promptBottom - 0.5) fail(`${what}: the field (top ${seen.field.y}) covers the prompt (to ${promptBottom})`);
    if (seen.field.y + seen.field.h > seen.canvas.y + seen.canvas.h + 0.5) fail(`${what}: the field leaves the picture`);
    for (const control of await controlBoxes(page)) {
      const f = seen.field;
      if (control.x < f.x + f.w && f.x < control.x + control.w && control.y < f.y + f.h && f.y < control.y + control.h) {
        fail(`${what}: the field lies under ${control.name}`);
      }
    }
    if (seen.label !== 'Dein Name:') fail(`${what}: the field's label is "${seen.label}"`);
    await page.screenshot({path: path.join(out, `name-${devices.indexOf(device)}.png`)});
    await page.keyboard.press('Enter');
    await waitForState(page, 'the name in the table', s => s.enteringName === 0);
    console.log(`    ${what}: "${seen.label}" field at ${seen.field.y.toFixed(0)}, the prompt ends at ${promptBottom.toFixed(0)}`);
  }
});

test('?demo= shows the first game from its first frame, as vel-replay draws it', async ({page, base, problems}) => {
  const file = path.join(fixtures, 'demo', 'desktop.demo');
  answers.set('/fixtures/demo/first.demo', {status: 200, body: fs.readFileSync(file, 'utf8')});
  // The frame the game starts in, and its picture, from vel-replay.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vel-web-'));
  let start = -1;
  let want;
  try {
    execFileSync(args.replay, ['--dir', path.resolve(args.game), '--frames', '2000', '--trace', path.join(dir, 'trace'), file],
      {stdio: 'pipe'});
    for (const line of fs.readFileSync(path.join(dir, 'trace'), 'utf8').split('\n')) {
      if (line && JSON.parse(line).state.onTitleScreen === 0) {
        start = JSON.parse(line).frame;
        break;
      }
    }
    if (start < 0) fail('the demo starts no game in 2000 frames');
    execFileSync(args.replay, ['--dir', path.resolve(args.game), '--frames', String(start), '--shot', `${start}:${dir}/shot.bmp`, file],
      {stdio: 'pipe'});
    want = readBmp(path.join(dir, 'shot.bmp'));
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
  // The first picture the page draws, caught on its way to the canvas (the
  // game on the page, on the 2D canvas: headless chromium has no graphics card).
  await page.evaluateOnNewDocument(() => {
    delete HTMLCanvasElement.prototype.transferControlToOffscreen;
    const original = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function(image, ...rest) {
      if (!window.velFirstPicture) window.velFirstPicture = Array.from(image.data);
      return original.call(this, image, ...rest);
    };
  });
  await page.goto(`${base}/index.html?demo=fixtures/demo/first.demo`);
  await page.waitForFunction(() => window.velFirstPicture !== undefined, {timeout: 60000});
  const rgba = await page.evaluate(() => window.velFirstPicture);
  let differ = 0;
  for (let i = 0; i < 640 * 480; ++i) {
    const [r, g, b] = [0, 1, 2].map(c => want.rgb[3 * i + c]);
    if (!(near(rgba[4 * i], through565(r, 5)) && near(rgba[4 * i + 1], through565(g, 6)) && near(rgba[4 * i + 2], through565(b, 5)))) ++differ;
  }
  if (differ > 0) fail(`the first picture shown differs from vel-replay's frame ${start} in ${differ} pixels`);
  console.log(`    the first picture shown is vel-replay's frame ${start}, the first of the game`);
  if (problems.length) fail('console: ' + problems.join('\n'));
});

test('a demo that cannot be fetched or read is said on the page; the end of a demo offers to watch it again', async ({page, base}) => {
  answers.set('/fixtures/demo/short.demo', {status: 200, body: fs.readFileSync(path.join(fixtures, 'demo', 'desktop.demo'), 'utf8')});
  const cases = [
    {demo: 'nowhere/missing.demo', de: /nowhere\/missing\.demo konnte nicht geladen werden: nicht gefunden \(HTTP 404\)/,
      en: /nowhere\/missing\.demo could not be fetched: not found \(HTTP 404\)/},
    {demo: 'index.html', de: /index\.html ist keine lesbare Aufzeichnung \(Zeile 1\)/, en: /index\.html is not a demo that can be read \(line 1\)/},
    {demo: '', de: /Keine Aufzeichnung angegeben/, en: /No demo given/},
  ];
  for (const lang of ['de', 'en']) {
    const context = await page.browser().createBrowserContext();
    try {
      const tab = await context.newPage();
      await tab.setViewport({width: 1280, height: 1000});
      await inLanguage(tab, lang === 'de' ? ['de-DE'] : ['en-US']);
      for (const c of cases) {
        await tab.goto(`${base}/index.html?demo=${encodeURIComponent(c.demo)}`);
        await tab.waitForFunction(() => !document.getElementById('vel-message').hidden, {timeout: 30000})
          .catch(() => fail(`${lang}: nothing said for ?demo=${c.demo}`));
        const said = await tab.evaluate(() => document.getElementById('vel-message-text').textContent.trim());
        if (!c[lang].test(said)) fail(`${lang}: ?demo=${c.demo} says "${said}"`);
        console.log(`    ${lang}: ?demo=${c.demo}: "${said}"`);
      }
      await tab.screenshot({path: path.join(out, `demo-refused-${lang}.png`)});
      // To the end, then again without a reload.
      await tab.goto(`${base}/index.html?demo=fixtures/demo/short.demo`);
      for (const round of [1, 2]) {
        await tab.waitForFunction(() => window.velFirstFrameMs !== undefined, {timeout: 60000});
        await tab.keyboard.press('Tab');  // fast-forward
        await tab.waitForFunction(() => window.velDemoResult !== undefined && !document.getElementById('vel-again').hidden,
          {timeout: 120000}).catch(() => fail(`${lang}: round ${round}: no end with "watch again"`));
        const end = await tab.evaluate(() => ({result: window.velDemoResult, said: document.getElementById('vel-message-text').textContent,
          box: document.getElementById('vel-message').getBoundingClientRect().toJSON(),
          canvas: document.getElementById('vel-screen').getBoundingClientRect().toJSON()}));
        if (end.result.outcome !== 0) fail(`${lang}: round ${round}: ${JSON.stringify(end.result)}`);
        const wanted = lang === 'de' ? /^Aufzeichnung genau abgespielt\.$/ : /^The demo ran true/;
        if (!wanted.test(end.said)) fail(`${lang}: the end says "${end.said}"`);
        // The game's verdict: rows 224 to 256 of the picture.
        const band = [end.canvas.y + 224 * end.canvas.height / 480, end.canvas.y + 256 * end.canvas.height / 480];
        if (end.box.y < band[1] && band[0] < end.box.y + end.box.height) fail(`${lang}: the page's words cover the verdict`);
        if (round === 1) {
          await tab.screenshot({path: path.join(out, `demo-end-${lang}.png`)});
          const shown = (await info(tab)).framesShown;
          await tab.click('#vel-again');
          await tab.waitForFunction(async n => window.velDemoResult === undefined &&
            document.getElementById('vel-message').hidden && (await velGame.info()).framesShown > n,
          {timeout: 20000, polling: 50}, shown).catch(() => fail(`${lang}: "watch again" did not start the demo again`));
        }
        console.log(`    ${lang}: round ${round}: "${end.said}"`);
      }
    } finally {
      await context.close();
    }
  }
});

(async () => {
  const chosen = tests.filter(t => t.name.includes(process.env.VEL_WEB_ONLY || ''));
  const failed = await withBrowser({modules: args.modules, chromium: args.chromium, site: path.resolve(args.site),
    testSite: path.resolve(args['test-site']), fixtures, windowSize: '1280,1000', answers}, async ({browser, base}) => {
    let failures = 0;
    for (const t of chosen) {
      const page = await browser.newPage();
      await page.setViewport({width: 1280, height: 1000});
      const problems = [];
      page.on('console', m => { if (m.type() === 'error') problems.push(m.text()); });
      page.on('pageerror', e => problems.push(String(e)));
      page.on('requestfailed', r => problems.push('request failed: ' + r.url()));
      const begun = Date.now();
      try {
        await t.body({page, browser, base, problems});
        console.log(`ok   ${t.name} (${((Date.now() - begun) / 1000).toFixed(1)} s)`);
      } catch (error) {
        ++failures;
        console.log(`FAIL ${t.name}\n    ${error.message}`);
        await page.screenshot({path: path.join(out, 'failure-' + chosen.indexOf(t) + '.png')}).catch(() => {});
      }
      await page.close();
      answers.clear();
    }
    return failures;
  });
  console.log(failed ? `${failed} of ${chosen.length} browser tests failed` : `all ${chosen.length} browser tests passed`);
  process.exit(failed ? 1 : 0);
})();
