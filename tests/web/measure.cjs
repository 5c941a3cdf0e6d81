// Measures the browser build and plays it through the driver for pictures:
// the time from the page load to the first frame, the level-7 frame (from
// bench.js), and screenshots of the title, level 1 and level 8.
//
//   node measure.cjs --modules DIR --site DIR --out DIR [--chromium FILE]
'use strict';
const fs = require('fs');
const path = require('path');
const {execFileSync} = require('child_process');
const {parseArgs, withBrowser, state, info} = require('./session.cjs');

const args = parseArgs(process.argv);
const site = path.resolve(args.site);
const out = path.resolve(args.out);
fs.mkdirSync(out, {recursive: true});

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

// CPU time in ms, from /proc, of the browser's processes (the browser
// process and all that descends from it: renderers, GPU, utilities), and of
// those of their threads that run a dedicated worker (the game's, when it
// has one): per process and per thread, so that a process that ends
// between two looks takes nothing away.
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
  for (const [pid, used] of all) {
    if (!ours(pid)) continue;
    processes.set(pid, used);
    try {
      for (const thread of fs.readdirSync(`/proc/${pid}/task`)) {
        const name = fs.readFileSync(`/proc/${pid}/task/${thread}/comm`, 'utf8').trim();
        if (name === 'DedicatedWorker') workers.set(`${pid}/${thread}`, ticks(`/proc/${pid}/task/${thread}/stat`).used);
      }
    } catch (error) {
      // gone meanwhile
    }
  }
  return {processes, workers};
}
// The CPU time used between two looks of browserCpu.
function cpuBetween(before, after) {
  const sum = (a, b) => [...b].reduce((total, [id, used]) => total + used - (a.get(id) || 0), 0);
  return {all: sum(before.processes, after.processes), workers: sum(before.workers, after.workers)};
}
const clockTicks = Number(execFileSync('getconf', ['CLK_TCK'], {encoding: 'utf8'}));

// What a game frame costs over a few seconds of play, in ms per frame the
// game showed meanwhile:
// - main: every task the page's main thread ran (script, style, layout,
//   paint, garbage collection), as the DevTools protocol counts it;
// - worker: the CPU time of the game's worker thread (the protocol counts
//   no tasks for workers), and the time in its animation callbacks (the
//   game's frame and handing the picture to the canvas);
// - cpu: the CPU time of all the browser's processes (compositing and
//   drawing to the screen included).
// On a page without a worker the game's frames are in main.
async function frameCost(page, seconds, browserPid) {
  const session = await page.target().createCDPSession();
  await session.send('Performance.enable');
  const sample = async () => {
    const {metrics} = await session.send('Performance.getMetrics');
    const task = metrics.find(m => m.name === 'TaskDuration').value;
    const game = await info(page);
    return {task, frames: game.framesShown, busy: game.busyMs, inWorker: game.inWorker, cpu: browserCpu(browserPid)};
  };
  const before = await sample();
  await sleep(seconds * 1000);
  const after = await sample();
  await session.detach();
  const frames = after.frames - before.frames;
  const used = cpuBetween(before.cpu, after.cpu);
  return {main: 1000 * (after.task - before.task) / frames, worker: used.workers / frames,
    workerFrame: (after.busy - before.busy) / frames, cpu: used.all / frames, frames,
    inWorker: after.inWorker};
}

async function openGame(page, base) {
  await page.goto(`${base}/test/index.html`);
  await page.waitForFunction(() => window.velFirstFrameMs !== undefined, {timeout: 60000});
  return page.evaluate(() => {
    const data = performance.getEntriesByType('resource').find(e => e.name.includes('game.data'));
    return {data: data ? data.responseEnd : NaN, runtime: window.velRuntimeMs, frame: window.velFirstFrameMs};
  });
}

withBrowser({modules: args.modules, chromium: args.chromium, site, testSite: path.resolve(args["test-site"])}, async ({browser, base}) => {
  const page = await browser.newPage();
  await page.setViewport({width: 1400, height: 1030});
  const loads = [];
  for (let i = 0; i < 5; ++i) loads.push(await openGame(page, base));
  console.log('page load to first frame (ms from the start of the load; the first uncached):');
  for (const l of loads) {
    console.log(`  game.data in ${l.data.toFixed(0)}, runtime ready ${l.runtime.toFixed(0)}, ` +
      `first frame ${l.frame.toFixed(0)}`);
  }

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

  fs.writeFileSync(path.join(site, 'bench.html'),
    '<!DOCTYPE html><title>bench</title><script>var Module = {};</script><script src="bench.js"></script>\n');
  await page.goto(`${base}/bench.html`);
  await page.waitForFunction(() => window.velBenchMicroseconds !== undefined, {timeout: 300000});
  const us = await page.evaluate(() => window.velBenchMicroseconds);
  for (const [what, cost] of [['title', title], ['level 8', level]]) {
    console.log(`${what}, per frame (${cost.frames} frames, game ${cost.inWorker ? 'in a worker' : 'on the page'}): ` +
      `page main thread ${cost.main.toFixed(3)} ms, worker thread ${cost.worker.toFixed(3)} ms CPU ` +
      `(its frame callbacks ${cost.workerFrame.toFixed(3)} ms), all browser processes ${cost.cpu.toFixed(3)} ms CPU`);
  }
  fs.writeFileSync(path.join(out, 'frame-cost.json'), JSON.stringify({title, level}));
  console.log(`level-7 frame in the browser: ${us.toFixed(1)} us (fastest of five rounds of 2000 frames)`);
});
