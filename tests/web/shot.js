const { serveFolder, launchChromium } = require('/work/main/tests/web/browser');
(async () => {
  const site = await serveFolder(process.argv[2]);
  const browser = await launchChromium();
  const tab = await browser.newPage();
  tab.on('console', (m) => console.log('console', m.type(), m.text()));
  tab.on('pageerror', (e) => console.log('pageerror', String(e)));
  await tab.setViewport({ width: 1200, height: 700, deviceScaleFactor: 1 });
  await tab.goto(site.url, { waitUntil: 'load' });
  await new Promise((r) => setTimeout(r, Number(process.argv[4] || 3000)));
  for (const k of (process.argv[5] || '').split(',').filter(Boolean)) { await tab.keyboard.press(k); await new Promise((r) => setTimeout(r, 500)); }
  await tab.screenshot({ path: process.argv[3] });
  console.log(await tab.evaluate(() => document.body.dataset.state));
  await browser.close(); await site.close();
})();
