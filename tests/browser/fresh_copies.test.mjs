// A second preview after choosing another picture of the same file name from
// another folder: the browser must show the picture chosen now.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { modes, prepareCase, runFixture } from './lib/cases.mjs';
import { useRollover } from './lib/rollover.mjs';
import { browserSession, expectationsOf } from './lib/session.mjs';

const session = browserSession();

// Colours far from the first pictures', so the screen tells them apart.
const newColours = { up: '#f4a261', down: '#7b2cbf' };

for (const role of ['up', 'down']) {
  const title = role === 'up' ? 'primary' : 'secondary';
  test(`a second preview with another ${title} picture of the same name shows the new picture`, async () => {
    const testCase = prepareCase(`fresh-${role}`, { mode: modes[0] });
    const elsewhere = join(testCase.root, 'other pictures');
    mkdirSync(elsewhere, { recursive: true });
    const earlier = testCase.settings.pictures[role];
    const chosen = { path: join(elsewhere, earlier.name), color: newColours[role], name: earlier.name };
    writeFileSync(
      testCase.caseFile,
      JSON.stringify({ ...testCase.settings, again: { pictures: { [role]: chosen } } }, null, 2),
    );

    const result = runFixture('preview-twice', testCase);

    const pageFile = join(testCase.tmp, `hoverlux-${process.getuid()}`, 'tmphtm.htm');
    assert.deepEqual(result.opened, [pageFile, pageFile], 'each preview asked the desktop to open the page');
    await session.withPage((page) =>
      useRollover(
        page,
        pathToFileURL(pageFile).href,
        expectationsOf(testCase, { pictures: { ...testCase.settings.pictures, [role]: chosen }, alt: null }),
      ),
    );
  });
}
