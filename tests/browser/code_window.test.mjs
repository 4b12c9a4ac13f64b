// A page put together from the code window as a user would: the head line
// naming the script that Save wrote, the body lines, the saved script and the
// pictures in one folder; used in headless Chromium like the preview.
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { modes, namedPictures, prepareCase, runFixture } from './lib/cases.mjs';
import { useRollover } from './lib/rollover.mjs';
import { browserSession, expectationsOf } from './lib/session.mjs';

const session = browserSession();

const headLine = '<script src="yourscript.js" language="JavaScript"></script>';
const untouchedStyle = { borderTopWidth: '0px', marginLeft: '0px', marginTop: '0px' };

const cases = [
  {
    id: 'code-1',
    mode: modes[0],
    appearance: { border: '2', hSpace: '5', vSpace: '3', altEnabled: true, alt: 'Go to the next page' },
    alt: 'Go to the next page',
    style: { borderTopWidth: '2px', marginLeft: '5px', marginRight: '5px', marginTop: '3px', marginBottom: '3px' },
  },
  { id: 'code-2', mode: modes[1], appearance: {}, alt: null, style: untouchedStyle },
  {
    id: 'code-3',
    mode: modes[2],
    titleNote: 'alternative text as created',
    appearance: { altEnabled: true },
    alt: 'Type image description here',
    style: untouchedStyle,
  },
  {
    id: 'code-4',
    mode: modes[3],
    titleNote: 'empty alternative text',
    appearance: { altEnabled: true, alt: '' },
    alt: '',
    style: untouchedStyle,
  },
  {
    id: 'code-names',
    mode: modes[0],
    titleNote: 'pictures named with blanks, capitals and letters beyond ASCII',
    pictureNames: namedPictures,
    imageName: 'Knöpfchen',
    scriptName: 'Mein Überrollen.js',
    appearance: { altEnabled: true, alt: 'Grüne Taste – drücken' },
    alt: 'Grüne Taste – drücken',
    style: untouchedStyle,
  },
];

// The page as the user writes it around the code window's lines.
function assemblePage(testCase, scriptName, result) {
  assert.deepEqual(result.headLines, [headLine], 'the code window shows the head line');
  assert.ok(result.bodyLines.length > 0, 'the code window shows body lines');
  for (const picture of Object.values(testCase.settings.pictures))
    copyFileSync(picture.path, join(testCase.site, picture.name));
  const pageFile = join(testCase.site, 'page.htm');
  const lines = [
    '<html>',
    '<head>',
    '<meta charset="utf-8">',
    '<title>My page</title>',
    headLine.replace('"yourscript.js"', `"${scriptName}"`),
    '</head>',
    '<body>',
    '<p>My own page.</p>',
    ...result.bodyLines,
    '</body>',
    '</html>',
    '',
  ];
  writeFileSync(pageFile, lines.join('\n'));
  return pageFile;
}

for (const c of cases) {
  const title = [c.mode.title, c.titleNote].filter(Boolean).join(', ');
  test(`code window, ${title}`, async () => {
    const scriptName = c.scriptName ?? 'rollover.js';
    const testCase = prepareCase(c.id, {
      mode: c.mode,
      pictureNames: c.pictureNames,
      imageName: c.imageName,
      scriptName,
      appearance: c.appearance,
    });
    const result = runFixture('code', testCase);
    assert.ok(existsSync(testCase.settings.saveAs), 'Save wrote the script file');
    assert.deepEqual(result.opened, [], 'Get code opens nothing');

    const pageFile = assemblePage(testCase, scriptName, result);
    await session.withPage((page) =>
      useRollover(page, pathToFileURL(pageFile).href, expectationsOf(testCase, { alt: c.alt, style: c.style })),
    );
  });
}
