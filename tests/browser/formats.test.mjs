// Pictures in today's formats, WebP, SVG and AVIF, taken by Export in both
// code styles and shown in Chromium; the modern code gives them their width
// and height from the files.
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { modes, prepareCase, runFixture } from './lib/cases.mjs';
import { usePointer } from './lib/modern.mjs';
import { useRollover } from './lib/rollover.mjs';
import { serveFolder, watchPage } from './lib/serve.mjs';
import { browserSession, expectationsOf } from './lib/session.mjs';

const session = browserSession();

test('classic export of WebP, SVG and AVIF pictures', async () => {
  const testCase = prepareCase('formats-classic', {
    mode: modes[0],
    pictureNames: { up: 'off.webp', down: 'over.svg', click: 'press.avif' },
  });
  const folder = join(testCase.root, 'upload');
  mkdirSync(folder);
  writeFileSync(testCase.caseFile, JSON.stringify({ ...testCase.settings, exportTo: folder }, null, 2));
  const result = runFixture('export', testCase);
  assert.deepEqual(readdirSync(folder).sort(), ['off.webp', 'over.svg', 'press.avif', 'rollover.html', 'yourscript.js']);
  await session.withPage((page) => useRollover(page, pathToFileURL(result.opened[0]).href, expectationsOf(testCase, { alt: null })));
});

test("modern export of SVG, AVIF and WebP pictures, sized from the SVG, under default-src 'self'", async () => {
  const testCase = prepareCase('formats-modern', {
    mode: modes[0],
    pictureNames: { up: 'off.svg', down: 'over.avif', click: 'press.webp' },
  });
  const folder = join(testCase.root, 'upload');
  mkdirSync(folder);
  copyFileSync(join(testCase.root, 'linked.htm'), join(folder, 'linked.htm'));
  const settings = { ...testCase.settings, codeStyle: 'modern', url: 'linked.htm', altEnabled: true, alt: 'Next', exportTo: folder };
  writeFileSync(testCase.caseFile, JSON.stringify(settings, null, 2));
  runFixture('export', testCase);
  const page = readFileSync(join(folder, 'Hoverlux1.html'), 'utf8');
  for (const name of ['off.svg', 'over.avif', 'press.webp'])
    assert.match(page, new RegExp(`src="${name.replace('.', '\\.')}" width="48" height="32"`), `${name} carries the primary's size`);

  const server = await serveFolder(folder, { policy: "default-src 'self'" });
  try {
    await session.withPage(async (browserPage) => {
      const problems = await watchPage(browserPage);
      await browserPage.goto(server.url('Hoverlux1.html'), { waitUntil: 'networkidle' });
      await usePointer(browserPage, browserPage.locator('.hoverlux'), {
        pictures: settings.pictures,
        secondary: true,
        onClick: true,
        linkedUrl: server.url('linked.htm'),
      });
      assert.deepEqual(problems, []);
    });
  } finally {
    await server.close();
  }
});
