// Uses a rollover of the modern code as a person would, by pointer, keyboard
// and touch, and checks pages with axe-core and the vnu validator.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { coloursAtMiddle } from './chromium.mjs';

const require = createRequire(import.meta.url);

function rgb(hex) {
  return [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));
}

// The file name of the picture the wrapper shows on top: the press picture
// while it is visible, else the over picture, else the primary.
export async function shownPicture(wrapper) {
  return wrapper.evaluate((element) => {
    for (const kind of ['press', 'over', 'up']) {
      const img = element.querySelector(`:scope > .hoverlux-${kind}`);
      if (!img) continue;
      const style = getComputedStyle(img);
      if (style.visibility === 'visible' && style.opacity !== '0')
        return decodeURIComponent(new URL(img.currentSrc || img.src).pathname.split('/').pop());
    }
    return null;
  });
}

// Waits until the wrapper shows the picture, loaded, and the screen its colour.
export async function expectShown(page, wrapper, picture, step) {
  const deadline = Date.now() + 5_000;
  let shown;
  while ((shown = await shownPicture(wrapper)) !== picture.name && Date.now() < deadline) await page.waitForTimeout(50);
  assert.equal(shown, picture.name, `${step}: the picture shown`);
  const loaded = await wrapper.evaluate((element) => [...element.querySelectorAll('img')].every((img) => img.complete && img.naturalWidth > 0));
  assert.ok(loaded, `${step}: every state picture has loaded`);
  const expected = rgb(picture.color);
  for (const colour of await coloursAtMiddle(page, await wrapper.locator('.hoverlux-up').boundingBox())) {
    const near = colour.every((value, i) => Math.abs(value - expected[i]) <= 8);
    assert.ok(near, `${step}: the screen shows rgb(${colour}) where "${picture.name}" is rgb(${expected})`);
  }
}

// Pointer over and out, press and release on one rollover of the page.
// expected: pictures { up, down, click }, secondary, onClick, linkedUrl.
export async function usePointer(page, wrapper, expected) {
  const { pictures } = expected;
  const hovered = expected.secondary ? pictures.down : pictures.up;
  await expectShown(page, wrapper, pictures.up, 'at rest');
  const box = await wrapper.boundingBox();
  const middle = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  const away = { x: box.x + box.width + 150, y: box.y + box.height + 150 };

  await page.mouse.move(middle.x, middle.y);
  await expectShown(page, wrapper, hovered, 'pointer over the image');
  await page.mouse.move(away.x, away.y);
  await expectShown(page, wrapper, pictures.up, 'pointer left the image');
  await page.mouse.move(middle.x, middle.y);
  await page.mouse.down();
  await expectShown(page, wrapper, expected.onClick ? pictures.click : hovered, 'button pressed on the image');
  if (expected.linkedUrl) {
    await Promise.all([page.waitForURL(expected.linkedUrl, { timeout: 10_000 }), page.mouse.up()]);
    assert.equal(await page.locator('#arrived').textContent(), 'The link was followed.');
  } else {
    await page.mouse.up();
    await expectShown(page, wrapper, hovered, 'button released on the image');
    await page.mouse.move(away.x, away.y);
    await expectShown(page, wrapper, pictures.up, 'pointer left after the click');
  }
}

// Tab to the link: the over picture shows as under the pointer; Enter follows it.
export async function useKeyboard(page, wrapper, expected) {
  const { pictures } = expected;
  await page.mouse.move(0, 0);
  await page.keyboard.press('Tab');
  const focused = await wrapper.evaluate((element) => document.activeElement === element);
  assert.ok(focused, 'Tab brings the focus to the link');
  await expectShown(page, wrapper, expected.secondary ? pictures.down : pictures.up, 'focus on the link');
  await Promise.all([page.waitForURL(expected.linkedUrl, { timeout: 10_000 }), page.keyboard.press('Enter')]);
}

export const axeSource = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

// axe-core's violations on the loaded page, as "rule: target" lines. It runs
// through the debugger, which the page's policy does not govern.
export async function axeViolations(page) {
  await page.evaluate(axeSource);
  const results = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  return results.violations.flatMap((violation) =>
    violation.nodes.map((node) => `${violation.id} (${violation.impact}): ${node.target.join(' ')}`),
  );
}

// The vnu validator's errors and warnings on a file ("--css" for a stylesheet).
export function vnuMessages(file, ...options) {
  const jar = require.resolve('vnu-jar/build/dist/vnu.jar');
  const run = spawnSync('java', ['-jar', jar, '--format', 'json', ...options, file], { encoding: 'utf8', timeout: 120_000 });
  assert.equal(run.error, undefined, `java could not run the validator: ${run.error}`);
  const { messages } = JSON.parse(run.stderr || run.stdout);
  return messages
    .filter((message) => message.type !== 'info' || message.subType === 'warning')
    .map((message) => `${message.type}${message.subType ? `/${message.subType}` : ''} line ${message.lastLine}: ${message.message}`);
}
