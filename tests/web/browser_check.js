// Proves the browser tests' ground: Debian's chromium (or firefox-esr) starts
// headless, loads a page served on 127.0.0.1, runs its script and takes a
// screenshot.
//   node tests/web/browser_check.js [--engine chromium|firefox] [SCREENSHOT.png]
'use strict';

const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { serveFolder, launchBrowser } = require('./browser');

// A page that draws a 320x240 canvas at 640x480 in sharp pixels: dark sky,
// one moon-coloured square.
const page = `<!doctype html>
<html><head><meta charset="utf-8"><title>browser check</title><link rel="icon" href="data:,">
<style>body{margin:0;background:#000}canvas{width:640px;height:480px;image-rendering:pixelated}</style>
</head><body><canvas id="screen" width="320" height="240"></canvas><script>
const c = document.getElementById('screen').getContext('2d');
c.fillStyle = '#101828'; c.fillRect(0, 0, 320, 240);
c.fillStyle = '#f0e8a0'; c.fillRect(240, 40, 32, 32);
document.title = 'drawn';
</script></body></html>
`;

// Width and height from a PNG's header.
function pngSize(bytes) {
  assert.strictEqual(bytes.toString('latin1', 1, 4), 'PNG', 'the screenshot is not a PNG');
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

async function main() {
  const args = process.argv.slice(2);
  let engine = 'chromium';
  if (args[0] === '--engine') [, engine] = args.splice(0, 2);
  const shot = args[0] || path.join(os.tmpdir(), `vardomine-${engine}-check.png`);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vardomine-site-'));
  fs.writeFileSync(path.join(folder, 'index.html'), page);
  const site = await serveFolder(folder);
  let browser;
  try {
    browser = await launchBrowser(engine);
    const tab = await browser.newPage();
    const errors = [];
    tab.on('console', (message) => message.type() === 'error' && errors.push(message.text()));
    tab.on('pageerror', (error) => errors.push(String(error)));
    await tab.setViewport({ width: 640, height: 480, deviceScaleFactor: 1 });
    const started = Date.now();
    const response = await tab.goto(site.url, { waitUntil: 'load' });
    assert.strictEqual(response.status(), 200);
    assert.strictEqual(await tab.title(), 'drawn');
    const moon = await tab.evaluate(() =>
      Array.from(document.getElementById('screen').getContext('2d').getImageData(250, 50, 1, 1).data));
    assert.deepStrictEqual(moon, [0xf0, 0xe8, 0xa0, 0xff]);
    await tab.screenshot({ path: shot });
    const size = pngSize(fs.readFileSync(shot));
    assert.deepStrictEqual(size, { width: 640, height: 480 });
    assert.deepStrictEqual(errors, []);
    console.log(`${engine} ${await browser.version()}: ${site.url} loaded in ${Date.now() - started} ms, ` +
                `screenshot ${size.width}x${size.height} in ${shot}`);
  } finally {
    if (browser) await browser.close();
    await site.close();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(`browser check: ${error.stack || error}`);
  process.exit(1);
});
