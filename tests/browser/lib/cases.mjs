// The cases both suites use, and the fixture program that turns one into the
// files a browser opens.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

export const modes = [
  { title: 'linked, secondary and on-click', linkToUrl: true, secondImage: true, onClickImage: true },
  { title: 'linked, secondary', linkToUrl: true, secondImage: true, onClickImage: false },
  { title: 'linked, on-click', linkToUrl: true, secondImage: false, onClickImage: true },
  { title: 'unlinked, secondary', linkToUrl: false, secondImage: true, onClickImage: false },
];

// Solid colours far apart, so that what the screen shows names the picture.
export const colours = { up: '#d62828', down: '#2a9d3f', click: '#1d4ed8' };

export const plainPictures = { up: 'off.png', down: 'over.png', click: 'press.png' };
// Names as users have them: blanks, capitals, letters beyond ASCII.
export const namedPictures = { up: 'Grüne Taste.png', down: 'Rote Ähre.png', click: 'Blaues Öl über Wasser.png' };

function workFolder() {
  const folder = process.env.HOVERLUX_BROWSER_WORK;
  assert.ok(folder, 'HOVERLUX_BROWSER_WORK names the folder for the test files (set by CTest)');
  return folder;
}

// A fresh folder per case: its pictures, the linked page, the user's own site
// folder and the TMPDIR under which the program keeps its temporary folder.
export function prepareCase(id, settings) {
  const root = join(workFolder(), id);
  rmSync(root, { recursive: true, force: true });
  const folders = {
    root,
    pictures: join(root, 'pictures'),
    site: join(root, 'site'),
    tmp: join(root, 'tmp'),
  };
  for (const folder of Object.values(folders)) mkdirSync(folder, { recursive: true });

  const linkedPage = join(root, 'linked.htm');
  writeFileSync(linkedPage, '<html><head><title>Linked page</title></head><body><p id="arrived">The link was followed.</p></body></html>\n');

  const pictureNames = settings.pictureNames ?? plainPictures;
  const pictures = {};
  for (const role of ['up', 'down', 'click'])
    pictures[role] = { path: join(folders.pictures, pictureNames[role]), color: colours[role], name: pictureNames[role] };

  const caseSettings = {
    imageName: settings.imageName ?? 'Hoverlux1',
    linkToUrl: settings.mode.linkToUrl,
    secondImage: settings.mode.secondImage,
    onClickImage: settings.mode.onClickImage,
    // A query or fragment of the case's own may follow the linked page's address.
    url: pathToFileURL(linkedPage).href + (settings.linkSuffix ?? ''),
    target: '_self',
    pictures,
    ...settings.appearance,
  };
  if (settings.scriptName) caseSettings.saveAs = join(folders.site, settings.scriptName);
  const caseFile = join(root, 'case.json');
  writeFileSync(caseFile, JSON.stringify(caseSettings, null, 2));
  return { ...folders, caseFile, settings: caseSettings, linkedUrl: caseSettings.url };
}

// Runs the fixture program on the case with the case's own TMPDIR.
export function runFixture(command, testCase) {
  const fixture = process.env.HOVERLUX_BROWSER_FIXTURE;
  assert.ok(fixture, 'HOVERLUX_BROWSER_FIXTURE names the fixture program (set by CTest)');
  const run = spawnSync(fixture, [command, testCase.caseFile], {
    env: { ...process.env, TMPDIR: testCase.tmp, QT_QPA_PLATFORM: 'offscreen' },
    encoding: 'utf8',
    timeout: 120_000,
  });
  assert.equal(run.error, undefined, `the fixture could not run: ${run.error}`);
  let result;
  try {
    result = JSON.parse(run.stdout);
  } catch {
    assert.fail(`the fixture ended with ${run.status ?? run.signal} and no result:\n${run.stderr}`);
  }
  assert.deepEqual(result.errors, [], `the program reported errors:\n${run.stderr}`);
  assert.equal(run.status, 0, run.stderr);
  return result;
}
