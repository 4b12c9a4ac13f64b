// The page that a real Preview writes, with the script and picture copies
// beside it, used in headless Chromium.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { modes, namedPictures, prepareCase, runFixture } from './lib/cases.mjs';
import { useRollover } from './lib/rollover.mjs';
import { browserSession, expectationsOf } from './lib/session.mjs';

const session = browserSession();

const cases = [
  ...modes.map((mode, index) => ({
    id: `preview-${index + 1}`,
    title: mode.title,
    mode,
    // One case with a border of its own; the others keep the dialog's "0".
    border: index === 0 ? '3' : undefined,
  })),
  {
    id: 'preview-names',
    title: 'linked, secondary and on-click, pictures named with blanks, capitals and letters beyond ASCII',
    mode: modes[0],
    pictureNames: namedPictures,
    imageName: 'Knöpfchen',
  },
];

for (const c of cases) {
  test(`preview, ${c.title}`, async () => {
    const testCase = prepareCase(c.id, {
      mode: c.mode,
      pictureNames: c.pictureNames,
      imageName: c.imageName,
      // The alternative text never reaches the preview.
      appearance: { ...(c.border === undefined ? {} : { border: c.border }), altEnabled: true, alt: 'not in the preview' },
    });
    const result = runFixture('preview', testCase);

    const pageFile = join(testCase.tmp, `hoverlux-${process.getuid()}`, 'tmphtm.htm');
    assert.deepEqual(result.opened, [pageFile], 'the desktop was asked to open the page that Preview wrote');
    assert.ok(existsSync(pageFile));

    await session.withPage((page) =>
      useRollover(page, pathToFileURL(pageFile).href,
        expectationsOf(testCase, { alt: null, style: { borderTopWidth: `${c.border ?? '0'}px` } })),
    );
  });
}
