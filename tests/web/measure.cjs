// Measures the browser build and plays it through the driver for pictures:
// the time from the page load to the first frame, the level-7 frame (from
// bench.js), and screenshots of the title, level 1 and level 8.
//
//   node measure.cjs --modules DIR --site DIR --out DIR [--chromium FILE]
'use strict';
const fs = require('fs');
const path = require('path');
const {parseArgs, withBrowser, state} = require('./session.cjs');

const args = parseArgs(process.argv);
const site = path.resolve(args.site);
const out = path.resolve(args.out);
fs.mkdirSync(out, {recursive: true});

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

// The page's main-thread time per game frame over a few seconds of play:
// every task the renderer's main thread ran (script, style, layout, paint,
// garbage collection), as the DevTools protocol counts it, over the frames
// the game showed meanwhile.
async function frameCost(page, seconds) {
  const session = await page.target().createCDPSession();
  await session.send('Performance.enable');
  const sample = async () => {
    const {metrics} = await session.send('Performance.getMetrics');
    const task = metrics.find(m => m.name === 'TaskDuration').value;
    return {task, frames: await page.evaluate(() => Module.velFramesShown)};
  };
  const before = await sample();
  await sleep(seconds * 1000);
  const after = await sample();
  await session.detach();
  return 1000 * (after.task - before.task) / (after.frames - before.frames);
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
  const titleMs = await frameCost(page, 5);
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

  await page.evaluate(() => new Promise((resolve, reject) => {
    Module.FS.writeFile('/saves/Level.sav', new Uint8Array([7, 0, 0, 0]));
    Module.FS.syncfs(false, error => (error ? reject(error) : resolve()));
  }));
  await openGame(page, base);
  for (let i = 0; i < 7; ++i) await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Space');
  await sleep(5500);
  await page.keyboard.down('ArrowRight');
  await sleep(2500);
  await page.keyboard.up('ArrowRight');
  const levelMs = await frameCost(page, 5);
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
  console.log(`page main-thread time per frame: title ${titleMs.toFixed(3)} ms, level 8 ${levelMs.toFixed(3)} ms`);
  fs.writeFileSync(path.join(out, 'frame-cost.json'), JSON.stringify({titleMs, levelMs}));
  console.log(`level-7 frame in the browser: ${us.toFixed(1)} us (fastest of five rounds of 2000 frames)`);
});
