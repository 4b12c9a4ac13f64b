// The folder that File > Export… writes, opened straight from where it was
// written: its rollover.html with the saved script and the picture copies
// beside it, used in headless Chromium.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { modes, namedPictures, prepareCase, runFixture } from './lib/cases.mjs';
import { useRollover } from './lib/rollover.mjs';
import { browserSession, expectationsOf } from './lib/session.mjs';

const session = browserSession();

const untouchedStyle = { borderTopWidth: '0px', marginLeft: '0px', marginTop: '0px' };

const cases = [
  ...modes.map((mode, index) => ({
    id: `export-${index + 1}`,
    title: mode.title,
    mode,
    appearance: index === 0 ? { border: '2', hSpace: '4', altEnabled: true, alt: 'Next <page> & more' } : {},
    alt: index === 0 ? 'Next <page> & more' : null,
    style: index === 0 ? { borderTopWidth: '2px', marginLeft: '4px', marginTop: '0px' } : untouchedStyle,
  })),
  {
    id: 'export-names',
    title: 'linked, secondary and on-click, pictures named with blanks, capitals and letters beyond ASCII',
    mode: modes[0],
    pictureNames: namedPictures,
    imageName: 'Knöpfchen',
    appearance: { altEnabled: true, alt: 'Grüne Taste – drücken' },
    alt: 'Grüne Taste – drücken',
    style: untouchedStyle,
  },
];

for (const c of cases) {
  test(`export, ${c.title}`, async () => {
    const testCase = prepareCase(c.id, {
      mode: c.mode,
      pictureNames: c.pictureNames,
      imageName: c.imageName,
      appearance: c.appearance,
    });
    const folder = join(testCase.root, 'upload');
    mkdirSync(folder);
    writeFileSync(testCase.caseFile, JSON.stringify({ ...testCase.settings, exportTo: folder }, null, 2));

    const result = runFixture('export', testCase);
    const pageFile = join(folder, 'rollover.html');
    assert.deepEqual(result.opened, [pageFile], 'the desktop was asked to open the exported page');
    assert.ok(existsSync(pageFile));

    const { pictures } = testCase.settings;
    const expected = ['yourscript.js', 'rollover.html', pictures.up.name];
    if (c.mode.secondImage) expected.push(pictures.down.name);
    if (c.mode.onClickImage) expected.push(pictures.click.name);
    assert.deepEqual(readdirSync(folder).sort(), expected.sort(), 'the folder holds the script, the page and the pictures in use');

    await session.withPage((page) =>
      useRollover(page, pathToFileURL(pageFile).href, expectationsOf(testCase, { alt: c.alt, style: c.style })),
    );
  });
}
