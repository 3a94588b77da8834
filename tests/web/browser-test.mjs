// The web control surface in a real browser: Debian's Chromium, headless, driven by
// puppeteer-core against a running engine (`tork --perform --web 0`, started by
// scripts/browser-test.sh). Sees the eight layer names, moves slot 12's slider and finds the
// value in /api/state, presses a load button and finds the set on screen, and saves screenshots
// at phone and tablet sizes.
//
//   node browser-test.mjs URL SCREENSHOT_DIR
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

const [url, shots] = process.argv.slice(2);
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const profile = mkdtempSync(join(tmpdir(), 'tork-chromium-'));

function check(condition, what) {
  if (!condition) throw new Error('failed: ' + what);
  console.log('ok: ' + what);
}

async function stateOf(page) {
  return page.evaluate(async (u) => (await fetch(u)).json(), new URL('api/state', url).href);
}

async function until(what, test, ms = 5000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await test()) return true;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('timed out: ' + what);
}

const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  userDataDir: profile,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
try {
  const page = await browser.newPage();
  page.on('pageerror', (e) => { throw new Error('page error: ' + e.message); });
  // Nothing outside the engine's own address is asked for.
  await page.setRequestInterception(true);
  page.on('request', (r) => {
    if (new URL(r.url()).host !== new URL(url).host) {
      console.log('blocked request to ' + r.url());
      r.abort();
    } else {
      r.continue();
    }
  });

  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForSelector('#status.on', { timeout: 10000 });
  const state = await stateOf(page);
  await until('the eight layer names', async () => {
    const names = await page.$$eval('.layer .name', (els) => els.map((e) => e.textContent));
    return names.length === 8 &&
      names.every((n, i) => n === (state.layers[i].name || '(none)'));
  });
  check(true, 'eight layers with their effect names on the page');

  // Slot 12 of the current layer: the layer needs an effect to have slots.
  const current = state.currentLayer;
  if (state.layers[current - 1].effect < 0) {
    await page.select('#effect', '0');
    await until('an effect on the layer', async () => (await stateOf(page)).layers[current - 1].effect === 0);
  }
  await page.$eval('#slot-12 input', (range) => {
    range.value = '30';
    range.dispatchEvent(new Event('input', { bubbles: true }));
  });
  const expected = Math.pow(10, 30 / 50) - 1;
  await until('slot 12 in /api/state', async () => {
    const s = await stateOf(page);
    return Math.abs(s.layers[s.currentLayer - 1].slots[12].slider1 - expected) < 1e-6;
  });
  check(true, 'slot 12 moved to ' + expected.toFixed(3) + ' and /api/state has it');
  await page.screenshot({ path: join(shots, 'phone.png'), fullPage: true });
  // Nothing runs off the side of the screen: a control cut off cannot be touched.
  const overflows = () => page.evaluate(() => {
    const controls = [...document.querySelectorAll('button, select, input')];
    const right = Math.max(...controls.map((e) => e.getBoundingClientRect().right));
    return right - window.screen.width;
  });
  check((await overflows()) <= 0, 'the phone page fits its width');

  // Load preset F1 of the current side, bank and set: the grid shows it on screen.
  await page.$$eval('#presets button', (bs) => bs[0].click());
  await until('preset 1 loaded', async () => (await stateOf(page)).presets[0].shown);
  await page.waitForSelector('#presets button.shown', { timeout: 5000 });
  check(await page.$eval('#presets button.shown', (b) => b.textContent) === 'F1', 'F1 on screen after loading it');

  await page.setViewport({ width: 1024, height: 768, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
  await new Promise((r) => setTimeout(r, 300));
  await page.screenshot({ path: join(shots, 'tablet.png'), fullPage: false });
  check((await overflows()) <= 0, 'the tablet page fits its width');
  check(true, 'screenshots in ' + shots);
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}
