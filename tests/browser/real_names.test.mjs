// Names and values as people really have them: an image name beyond ASCII or
// a reserved word, a URL and an alternative text with quotes and ampersands,
// picture files whose names hold blanks, quotes, "#", "%", "?" and letters
// beyond ASCII. The preview page, and a page assembled from the code window
// with the saved script, must roll over and link with no page error.
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { modes, prepareCase, runFixture } from './lib/cases.mjs';
import { useRollover } from './lib/rollover.mjs';
import { browserSession, expectationsOf } from './lib/session.mjs';

const session = browserSession();

const awkwardPictures = {
  up: 'say "hi" #1.png',
  down: '50% über?.png',
  click: 'Ölfarbe & Wasser #2%.png',
};
// Quotes, and ampersands that would begin character references.
const awkwardLink = '?say="hi"&copy=1&amp;x=2&#38;';
const awkwardAlt = 'Say "hi" & see &copy; &#65; &lt;b&gt;';

const cases = [
  {
    id: 'names-1',
    title: 'linked, secondary and on-click, name beyond ASCII, awkward URL and pictures',
    mode: modes[0],
    imageName: 'Knöpfchen_$名',
    pictureNames: awkwardPictures,
    linkSuffix: awkwardLink,
    appearance: { altEnabled: true, alt: awkwardAlt },
  },
  {
    id: 'names-2',
    title: 'linked, on-click, a reserved word as the name',
    mode: modes[2],
    imageName: 'if',
    pictureNames: awkwardPictures,
    linkSuffix: awkwardLink,
    appearance: {},
  },
  {
    id: 'names-3',
    title: 'unlinked, secondary, name beyond ASCII, awkward alternative text',
    mode: modes[3],
    imageName: 'κουμπί',
    pictureNames: awkwardPictures,
    appearance: { altEnabled: true, alt: awkwardAlt },
  },
];

// The browser's own form of the address the image links to.
function expectations(testCase, extra) {
  const expected = expectationsOf(testCase, extra);
  if (expected.linkedUrl) expected.linkedUrl = new URL(expected.linkedUrl).href;
  return expected;
}

async function useWithoutPageErrors(url, expected) {
  await session.withPage(async (page) => {
    const problems = [];
    page.on('pageerror', (error) => problems.push(String(error)));
    page.on('console', (message) => {
      if (message.type() === 'error') problems.push(message.text());
    });
    await useRollover(page, url, expected);
    assert.deepEqual(problems, [], 'the page ran without errors');
  });
}

for (const c of cases) {
  test(`preview, ${c.title}`, async () => {
    const testCase = prepareCase(`${c.id}-preview`, { ...c, appearance: {} });
    const result = runFixture('preview', testCase);
    const pageFile = join(testCase.tmp, `hoverlux-${process.getuid()}`, 'tmphtm.htm');
    assert.deepEqual(result.opened, [pageFile]);
    await useWithoutPageErrors(pathToFileURL(pageFile).href, expectations(testCase, { alt: null }));
  });

  test(`code window, ${c.title}`, async () => {
    const scriptName = 'roll über #1%.js';
    const testCase = prepareCase(`${c.id}-code`, { ...c, scriptName });
    const result = runFixture('code', testCase);
    assert.ok(existsSync(testCase.settings.saveAs), 'Save wrote the script file');

    // The page as the user writes it: the head line with the script's name
    // written as a URL reference, as the author of the page would.
    for (const picture of Object.values(testCase.settings.pictures))
      copyFileSync(picture.path, join(testCase.site, picture.name));
    const [headLine] = result.headLines;
    const scriptReference = encodeURIComponent(scriptName).replaceAll('%20', ' ');
    const pageFile = join(testCase.site, 'page.htm');
    writeFileSync(pageFile, [
      '<html><head><meta charset="utf-8"><title>My page</title>',
      headLine.replace('"yourscript.js"', `"${scriptReference}"`),
      '</head><body><p>My own page.</p>',
      ...result.bodyLines,
      '</body></html>',
      '',
    ].join('\n'));

    const alt = c.appearance.altEnabled ? c.appearance.alt : null;
    await useWithoutPageErrors(pathToFileURL(pageFile).href, expectations(testCase, { alt }));
  });
}
