// The last step of the browser build, run on the page's site folder: packs
// game.js, game.wasm and game.data gzip-compressed beside themselves (the
// page unpacks them itself, so that even a server that compresses nothing
// sends them small), and writes into sw.js the files a player's browser keeps
// for offline play, each with its SHA-256 digest.
//
//   node seal.cjs [--smallest] SW_TEMPLATE DIR WORK
//
// WORK is a folder of the build's own, for its notes of what each packed
// file was made from: nothing but the page's files goes into DIR.
//
// --smallest packs with zopfli (a tenth smaller than zlib's best, and much
// slower: used for the page players get). A packed file is made again only
// when what it packs has changed.
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const {execFileSync} = require('child_process');

const args = process.argv.slice(2);
const smallest = args[0] === '--smallest';
const [template, dir, work] = smallest ? args.slice(1) : args;
const digest = bytes => crypto.createHash('sha256').update(bytes).digest('hex');
for (const name of ['game.js', 'game.wasm', 'game.data']) {
  const file = path.join(dir, name);
  const raw = fs.readFileSync(file);
  const stamp = `${smallest ? 'zopfli' : 'zlib'} ${digest(raw)}`;
  const stampFile = path.join(work, name + '.gz.source');
  if (fs.existsSync(file + '.gz') && fs.existsSync(stampFile) && fs.readFileSync(stampFile, 'utf8') === stamp) {
    continue;
  }
  const packed = smallest
    ? execFileSync('zopfli', ['--i5', '-c', file], {maxBuffer: 1 << 28})
    : zlib.gzipSync(raw, {level: 9, memLevel: 9});
  fs.writeFileSync(file + '.gz', packed);
  fs.writeFileSync(stampFile, stamp);
}
const kept = ['index.html', 'words.js', 'page.js', 'host.js', 'manifest.webmanifest', 'icon-180.png', 'icon-192.png', 'icon-512.png',
  'game.js.gz', 'game.wasm.gz', 'game.data.gz'];
const files = kept.map(name => [name, digest(fs.readFileSync(path.join(dir, name)))]);
const version = crypto.createHash('sha256').update(JSON.stringify(files)).digest('hex').slice(0, 16);
const worker = fs.readFileSync(template, 'utf8')
  .replace('/* FILES */[]', JSON.stringify(files, null, 1))
  .replace('/* VERSION */', version);
fs.writeFileSync(path.join(dir, 'sw.js'), worker);
