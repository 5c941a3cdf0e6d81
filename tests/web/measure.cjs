// Measures the browser build and plays it through the driver for pictures:
// the time from the page load to the first frame, the level-7 frame (from
// bench.js), and screenshots of the title, level 1 and level 8.
//
//   node measure.cjs --modules DIR --site DIR --test-site DIR --bench DIR --out DIR [--chromium FILE]
//
// The bench folder (bench.js, and the bare pages this writes) is served
// under /bench/, apart from the site players get.
'use strict';
const fs = require('fs');
const path = require('path');
const {execFileSync} = require('child_process');
const {parseArgs, withBrowser, state, info} = require('./session.cjs');

const args = parseArgs(process.argv);
const site = path.resolve(args.site);
const bench = path.resolve(args.bench);
const out = path.resolve(args.out);
fs.mkdirSync(out, {recursive: true});

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

// CPU time in ms, from /proc, of the browser's processes (the browser
// process and all that descends from it: renderers, GPU, utilities), of
// those of their threads that run a dedicated worker (the game's, when it
// has one), and of the main thread of a process that runs one (the page's):
// per process and per thread, so that a process that ends between two looks
// takes nothing away. The main thread's time is the kernel's count in
// nanoseconds (schedstat): a tenth of a millisecond a frame is too little
// for the 10 ms ticks of stat.
function browserCpu(root) {
  const parents = new Map();
  const ticks = (file) => {
    // Fields after the command name: state ppid ... utime (12th) stime (13th).
    const fields = fs.readFileSync(file, 'utf8').split(') ')[1].split(' ');
    return {parent: Number(fields[1]), used: (Number(fields[11]) + Number(fields[12])) * 1000 / clockTicks};
  };
  const all = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(entry)) continue;
    try {
      const {parent, used} = ticks(`/proc/${entry}/stat`);
      parents.set(Number(entry), parent);
      all.set(Number(entry), used);
    } catch (error) {
      // gone meanwhile
    }
  }
  const ours = pid => {
    for (let p = pid; p > 1; p = parents.get(p)) if (p === root) return true;
    return false;
  };
  const processes = new Map();
  const workers = new Map();
  const pageMain = new Map();
  const pageWaiting = new Map();
  for (const [pid, used] of all) {
    if (!ours(pid)) continue;
    processes.set(pid, used);
    try {
      for (const thread of fs.readdirSync(`/proc/${pid}/task`)) {
        const name = fs.readFileSync(`/proc/${pid}/task/${thread}/comm`, 'utf8').trim();
        if (name !== 'DedicatedWorker') continue;
        workers.set(`${pid}/${thread}`, ticks(`/proc/${pid}/task/${thread}/stat`).used);
        // On a core, and ready but waiting for one.
        const [onCpu, waiting] = fs.readFileSync(`/proc/${pid}/task/${pid}/schedstat`, 'utf8').split(' ');
        pageMain.set(pid, Number(onCpu) / 1e6);
        pageWaiting.set(pid, Number(waiting) / 1e6);
      }
    } catch (error) {
      // gone meanwhile
    }
  }
  return {processes, workers, pageMain, pageWaiting};
}
// The CPU time used between two looks of browserCpu.
function cpuBetween(before, after) {
  const sum = (a, b) => [...b].reduce((total, [id, used]) => total + used - (a.get(id) || 0), 0);
  const between = what => sum(before[what], after[what]);
  return {all: between('processes'), workers: between('workers'), pageMain: between('pageMain'),
    pageWaiting: between('pageWaiting')};
}
const clockTicks = Number(execFileSync('getconf', ['CLK_TCK'], {encoding: 'utf8'}));

// What a game frame costs over a few seconds of play, in ms per frame the
// game showed meanwhile:
// - main: every task the page's main thread ran (script, style, layout,
//   paint, garbage collection), as the DevTools protocol counts it;
// - mainCpu: the CPU time of the page's main thread, and mainWaiting: the
//   time it was ready to run but waited for a core (both when the game runs
//   in a worker); on a machine with few cores the tasks that main counts
//   take longer than their work, as other threads take the cores;
// - worker: the CPU time of the game's worker thread (the protocol counts
//   no tasks for workers), and the time in its animation callbacks (the
//   game's frame and handing the picture to the canvas);
// - cpu: the CPU time of all the browser's processes (compositing and
//   drawing to the screen included).
// On a page without a worker the game's frames are in main. look(page)
// answers the game's info (framesShown, busyMs, inWorker).
async function frameCost(page, seconds, browserPid, look = info) {
  const session = await page.target().createCDPSession();
  await session.send('Performance.enable');
  const sample = async () => {
    const {metrics} = await session.send('Performance.getMetrics');
    const task = metrics.find(m => m.name === 'TaskDuration').value;
    const game = await look(page);
    return {task, frames: game.framesShown, busy: game.busyMs, inWorker: game.inWorker, cpu: browserCpu(browserPid)};
  };
  const before = await sample();
  await sleep(seconds * 1000);
  const after = await sample();
  await session.detach();
  const frames = after.frames - before.frames;
  const used = cpuBetween(before.cpu, after.cpu);
  return {main: 1000 * (after.task - before.task) / frames, mainCpu: used.pageMain / frames,
    mainWaiting: used.pageWaiting / frames, worker: used.workers / frames,
    workerFrame: (after.busy - before.busy) / frames, cpu: used.all / frames, frames,
    inWorker: after.inWorker};
}

// The least a page whose picture a worker draws can cost here: nothing but
// a worker that fills its 640 x 480 canvas anew each frame, as the game's
// does in a level. What this costs the page's main thread is the browser's
// own work of showing a worker's canvas, with no page script running.
const bareWorker = `onmessage = event => {
  const context = event.data.getContext('2d', {alpha: false});
  const picture = context.createImageData(640, 480);
  const pixels = new Uint32Array(picture.data.buffer);
  let frames = 0;
  const frame = () => {
    pixels.fill(0xff000000 | (++frames * 977));
    context.putImageData(picture, 0, 0);
    if (frames % 10 === 0) postMessage(frames);
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
};`;
const barePage = `<!DOCTYPE html><title>a worker's canvas</title>
<body style="margin:0;background:#000"><canvas width=640 height=480
style="width:1280px;height:960px;image-rendering:pixelated"></canvas><script>
const canvas = document.querySelector('canvas').transferControlToOffscreen();
const worker = new Worker('bare-worker.js');
window.framesShown = 0;
worker.onmessage = event => { window.framesShown = event.data; };
worker.postMessage(canvas, [canvas]);
</script>`;

async function openGame(page, base) {
  await page.goto(`${base}/test/index.html`);
  await page.waitForFunction(() => window.velFirstFrameMs !== undefined, {timeout: 60000});
  return page.evaluate(() => ({data: window.velDataMs, runtime: window.velRuntimeMs, frame: window.velFirstFrameMs}));
}

withBrowser({modules: args.modules, chromium: args.chromium, site, testSite: path.resolve(args["test-site"]), bench}, async ({browser, base}) => {
  // Each measure in a page of its own, the last one closed: what the page
  // costs a frame in play, not the collecting of the documents the loads
  // before it left behind in the same tab (six of them cost the main thread
  // of the next more than its frames did).
  let page = null;
  const freshPage = async () => {
    if (page) await page.close();
    page = await browser.newPage();
    await page.setViewport({width: 1400, height: 1030});
  };
  await freshPage();
  const loads = [];
  for (let i = 0; i < 5; ++i) loads.push(await openGame(page, base));
  console.log('page load to first frame (ms from the start of the load; the first uncached):');
  for (const l of loads) {
    console.log(`  game.data in ${l.data === undefined ? '?' : l.data.toFixed(0)}, runtime ready ${l.runtime.toFixed(0)}, ` +
      `first frame ${l.frame.toFixed(0)}`);
  }

  await freshPage();
  await openGame(page, base);
  await sleep(500);
  await page.screenshot({path: path.join(out, 'title.png')});
  const browserPid = browser.process().pid;
  const title = await frameCost(page, 5, browserPid);
  await page.keyboard.press('Space');
  await sleep(5500);
  await page.keyboard.down('ArrowRight');
  await sleep(1500);
  await page.keyboard.up('ArrowRight');
  await page.keyboard.down('ArrowDown');
  await sleep(600);
  await page.keyboard.up('ArrowDown');
  let s = await state(page);
  console.log(`level 1 picture: level ${s.level + 1}, scrollX ${s.scrollX}, playerY ${s.playerY}`);
  await page.screenshot({path: path.join(out, 'level1.png')});

  await page.evaluate(async () => {
    await velGame.fs('writeFile', '/saves/Level.sav', new Uint8Array([7, 0, 0, 0]));
    await velGame.syncfs();
  });
  await freshPage();
  await openGame(page, base);
  for (let i = 0; i < 7; ++i) await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Space');
  await sleep(5500);
  await page.keyboard.down('ArrowRight');
  await sleep(2500);
  await page.keyboard.up('ArrowRight');
  const level = await frameCost(page, 5, browserPid);
  s = await state(page);
  console.log(`level 8 picture: level ${s.level + 1}, scrollX ${s.scrollX}, playerY ${s.playerY}`);
  await page.screenshot({path: path.join(out, 'level8.png')});

  // The README's pictures of a phone held sideways and upright and of a
  // tablet, touch controls shown.
  const touchAt = async (target, type, points) => {
    const session = await target.target().createCDPSession();
    await session.send('Input.dispatchTouchEvent', {type, touchPoints: points.map(([x, y]) => ({x, y}))});
    return session;
  };
  for (const [name, width, height, startGame] of [['phone-landscape', 844, 390, true],
    ['phone-portrait', 390, 844, false], ['tablet', 1180, 820, true]]) {
    const device = await browser.newPage();
    await device.emulate({viewport: {width, height, deviceScaleFactor: 1, isMobile: true, hasTouch: true,
      isLandscape: width > height}, userAgent: await browser.userAgent()});
    await openGame(device, base);
    const box = await (await device.$('#vel-screen')).boundingBox();
    let session = await touchAt(device, 'touchStart', [[box.x + box.width / 2, box.y + box.height / 2]]);
    await session.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
    if (!startGame) {
      // Back to the title: the tap started a game. A reload keeps the controls once touched again.
      await openGame(device, base);
      session = await touchAt(device, 'touchStart', [[2, 70]]);
      await session.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
      await sleep(300);
    } else {
      await sleep(5500);
      const pad = await (await device.$('#vel-pad')).boundingBox();
      session = await touchAt(device, 'touchStart', [[pad.x + pad.width * 0.85, pad.y + pad.height * 0.5]]);
      await sleep(1800);
    }
    await device.screenshot({path: path.join(out, `${name}.png`)});
    await device.close();
  }

  fs.writeFileSync(path.join(bench, 'bare.html'), barePage);
  fs.writeFileSync(path.join(bench, 'bare-worker.js'), bareWorker);
  await freshPage();
  await page.goto(`${base}/bench/bare.html`);
  await sleep(1500);
  const bare = await frameCost(page, 5, browserPid,
    () => page.evaluate(() => ({framesShown: window.framesShown, busyMs: 0, inWorker: true})));

  fs.writeFileSync(path.join(bench, 'bench.html'),
    '<!DOCTYPE html><title>bench</title><script>var Module = {};</script><script src="bench.js"></script>\n');
  await page.goto(`${base}/bench/bench.html`);
  await page.waitForFunction(() => window.velBenchMicroseconds !== undefined, {timeout: 300000});
  const us = await page.evaluate(() => window.velBenchMicroseconds);
  for (const [what, cost] of [['title', title], ['level 8', level], ['a worker\'s bare canvas', bare]]) {
    console.log(`${what}, per frame (${cost.frames} frames, ${cost.inWorker ? 'in a worker' : 'on the page'}): ` +
      `page main thread ${cost.main.toFixed(3)} ms (its CPU ${cost.mainCpu.toFixed(3)} ms, ` +
      `waiting for a core ${cost.mainWaiting.toFixed(3)} ms), worker thread ${cost.worker.toFixed(3)} ms CPU ` +
      `(its frame callbacks ${cost.workerFrame.toFixed(3)} ms), all browser processes ${cost.cpu.toFixed(3)} ms CPU`);
  }
  fs.writeFileSync(path.join(out, 'frame-cost.json'), JSON.stringify({title, level, bare}));
  console.log(`level-7 frame in the browser: ${us.toFixed(1)} us (fastest of five rounds of 2000 frames)`);
});
