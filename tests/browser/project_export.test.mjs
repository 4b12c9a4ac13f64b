// The folder that `hoverlux --export FOLDER PROJECT` writes with no display,
// as a build rule would run it: the same bytes as File > Export… for the same
// settings, and a rollover that works in headless Chromium.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { modes, prepareCase, runFixture } from './lib/cases.mjs';
import { useRollover } from './lib/rollover.mjs';
import { browserSession, expectationsOf } from './lib/session.mjs';

const session = browserSession();

function projectOf(settings, projectFolder) {
  return {
    format: 'hoverlux-project',
    version: 1,
    imageName: settings.imageName,
    // Relative to the project, as Save Project keeps pictures below it.
    primaryPicture: relative(projectFolder, settings.pictures.up.path),
    secondaryPicture: relative(projectFolder, settings.pictures.down.path),
    onClickPicture: settings.pictures.click.path,
    useSecondaryPicture: settings.secondImage,
    useOnClickPicture: settings.onClickImage,
    linkToUrl: settings.linkToUrl,
    url: settings.url,
    linkTarget: settings.target,
    horizontalSpace: settings.hSpace ?? '0',
    verticalSpace: '0',
    border: settings.border ?? '0',
    alignment: '',
    useAltText: settings.altEnabled ?? false,
    altText: settings.alt ?? 'Type image description here',
  };
}

function contentsOf(folder) {
  return Object.fromEntries(readdirSync(folder).sort().map((name) => [name, readFileSync(join(folder, name)).toString('base64')]));
}

for (const [index, mode] of modes.entries()) {
  test(`command-line export, ${mode.title}`, async () => {
    const appearance = index === 0 ? { border: '2', hSpace: '4', altEnabled: true, alt: 'Next <page> & more' } : {};
    const testCase = prepareCase(`project-export-${index + 1}`, { mode, imageName: 'Knöpfchen', appearance });
    // The window's export paints the pictures and gives the bytes to match.
    const fromWindow = join(testCase.root, 'from-window');
    mkdirSync(fromWindow);
    writeFileSync(testCase.caseFile, JSON.stringify({ ...testCase.settings, exportTo: fromWindow }, null, 2));
    runFixture('export', testCase);

    const projectFile = join(testCase.root, 'button.hoverlux');
    writeFileSync(projectFile, JSON.stringify(projectOf(testCase.settings, testCase.root), null, 2));
    const folder = join(testCase.root, 'upload');
    const env = { ...process.env, TMPDIR: testCase.tmp };
    for (const name of ['DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM']) delete env[name];
    const run = spawnSync(process.env.HOVERLUX_PROGRAM, ['--export', folder, projectFile], { env, encoding: 'utf8', timeout: 60_000 });
    assert.equal(run.error, undefined, `hoverlux could not run: ${run.error}`);
    assert.equal(run.stderr, '');
    assert.equal(run.status, 0);
    assert.deepEqual(contentsOf(folder), contentsOf(fromWindow), 'the same files, byte for byte');

    const alt = index === 0 ? 'Next <page> & more' : null;
    const style = index === 0
      ? { borderTopWidth: '2px', marginLeft: '4px', marginTop: '0px' }
      : { borderTopWidth: '0px', marginLeft: '0px', marginTop: '0px' };
    await session.withPage((page) =>
      useRollover(page, pathToFileURL(join(folder, 'rollover.html')).href, expectationsOf(testCase, { alt, style })),
    );
  });
}
