// Every page the program writes, served over loopback as a host would serve
// it, loads and runs with no failed request and no console error: no picture
// the mode does not show is asked for, not "None" for an on-click picture
// never chosen, nor a chosen one that is switched off and not exported.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { modes, prepareCase, runFixture } from './lib/cases.mjs';
import { serveFolder, watchPage } from './lib/serve.mjs';
import { browserSession } from './lib/session.mjs';

const session = browserSession();

const linkedSecondary = modes[1];
const unlinkedSecondary = modes[3];

const cases = [
  { id: 'requests-never-chosen', title: 'on-click picture never chosen', mode: linkedSecondary, chooseClick: false },
  { id: 'requests-switched-off', title: 'on-click picture chosen, then switched off', mode: linkedSecondary, chooseClick: true },
  { id: 'requests-unlinked', title: 'unlinked, on-click picture never chosen', mode: unlinkedSecondary, chooseClick: false },
];

// Loads the page and uses it: over, press, out; then says what went wrong.
async function problemsOf(page, url) {
  const problems = await watchPage(page);
  await page.goto(url, { waitUntil: 'networkidle' });
  const box = await page.locator('img').first().boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width + 100, box.y + box.height + 100);
  await page.mouse.up();
  await page.waitForLoadState('networkidle');
  return problems;
}

for (const c of cases) {
  for (const command of ['preview', 'export']) {
    test(`${command}, ${c.title}: no failed request`, async () => {
      const testCase = prepareCase(`${c.id}-${command}`, { mode: c.mode });
      const settings = { ...testCase.settings, pictures: { ...testCase.settings.pictures } };
      if (!c.chooseClick) delete settings.pictures.click;
      const folder = join(testCase.root, 'upload');
      mkdirSync(folder);
      if (command === 'export') settings.exportTo = folder;
      writeFileSync(testCase.caseFile, JSON.stringify(settings, null, 2));

      const result = runFixture(command, testCase);
      assert.equal(result.opened.length, 1, 'one page was opened');
      const pageFile = result.opened[0];
      const server = await serveFolder(dirname(pageFile));
      try {
        await session.withPage(async (page) => {
          const problems = await problemsOf(page, server.url(pageFile.slice(dirname(pageFile).length + 1)));
          assert.deepEqual(problems, [], 'the page loads and runs without a failed request');
        });
      } finally {
        await server.close();
      }
    });
  }
}
