// What the browser test and the measuring script share: their arguments, a
// static server for the page (and for the fixtures, where given), Debian's
// chromium started headless with a profile of its own, and the game's state
// as the page's test hook reports it.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');

// --name value pairs.
function parseArgs(argv) {
  const args = {};
  for (let i = 2; i + 1 < argv.length; i += 2) args[argv[i].slice(2)] = argv[i + 1];
  return args;
}

// Serves the page's folder, the test build's page under /test/, the
// fixtures under /fixtures/ for the replay scripts, and the measuring
// pages under /bench/; nothing outside them.
// A test may answer a path its own way first (answers: path -> {status,
// body}), as a server would to whoever asks: the page or the game's worker,
// whose requests the driver cannot intercept.
const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png'};
function server(site, testSite, fixtures, sent = {bytes: 0, files: []}, answers = new Map(), bench = undefined) {
  const mounts = [['/fixtures/', fixtures], ['/test/', testSite], ['/bench/', bench]]
    .filter(([, root]) => root !== undefined);
  return http.createServer((request, response) => {
    const url = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const answer = answers.get(url);
    if (answer) {
      response.writeHead(answer.status, {'Content-Type': 'text/plain'});
      response.end(answer.body || '');
      return;
    }
    const [prefix, root] = mounts.find(([prefix]) => url.startsWith(prefix)) || ['/', site];
    const file = path.join(root, url.slice(prefix.length - 1));
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    // Plain, as the simplest static server sends it: no compression, and
    // the body's bytes counted (sent), for the size of a first visit.
    const size = fs.statSync(file).size;
    sent.bytes += size;
    sent.files.push(url);
    response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Content-Length': size, 'Last-Modified': fs.statSync(file).mtime.toUTCString()});
    fs.createReadStream(file).pipe(response);
  });
}

// Runs use({browser, base}) with the server listening at base and the
// browser started; closes both and removes the profile afterwards.
async function withBrowser({modules, chromium, site, testSite, fixtures, windowSize, answers, bench}, use) {
  const puppeteer = require(path.join(modules, 'puppeteer-core'));
  const listener = server(site, testSite, fixtures, undefined, answers, bench);
  await new Promise(resolve => listener.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${listener.address().port}`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vel-chromium-'));
  const flags = ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'];
  if (windowSize) flags.push(`--window-size=${windowSize}`);
  try {
    const browser = await puppeteer.launch({
      executablePath: chromium || '/usr/bin/chromium',
      headless: true,
      userDataDir: profile,
      args: flags,
    });
    try {
      return await use({browser, base});
    } finally {
      await browser.close();
    }
  } finally {
    listener.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
}

// The world state of the last frame; null before the first. Only the test
// build of the page (under /test/) has the hook. The game may run in a
// worker: the page's velGame answers with promises.
async function state(page) {
  const line = await page.evaluate(() => velGame.call('vel_test_state', 'string'));
  return line ? JSON.parse(line).state : null;
}

// What the game's side reports: framesShown, saves, gl, inWorker, busyMs
// (time in its animation callbacks), exports.
function info(page) {
  return page.evaluate(() => velGame.info());
}

// Waits until the game has shown at least n frames.
function framesShown(page, n, timeout = 60000) {
  return page.waitForFunction(async n => window.velGame !== undefined && (await velGame.info()).framesShown >= n,
    {timeout, polling: 100}, n);
}

module.exports = {parseArgs, withBrowser, state, info, framesShown, server};
