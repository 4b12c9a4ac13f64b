// Preview for a default browser that is a Snap: Hoverlux serves the page on
// 127.0.0.1, and the browser, run in a mount namespace whose /tmp and whose
// view of the program's folders are empty (as a Snap's are), uses it there.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { chmodSync, existsSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { connect } from 'node:net';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { findChromium, shortPrivateFolder } from './lib/chromium.mjs';
import { modes, namedPictures, prepareCase } from './lib/cases.mjs';
import { expectPicture, useRollover } from './lib/rollover.mjs';
import { browserSession, expectationsOf } from './lib/session.mjs';

const work = process.env.HOVERLUX_BROWSER_WORK;
assert.ok(work, 'HOVERLUX_BROWSER_WORK names the folder for the test files (set by CTest)');

// The browser's own profile and sockets lie outside the folders it must not
// see, in a short private folder.
const browserFolder = shortPrivateFolder('hoverlux-sandboxed-');
mkdirSync(work, { recursive: true });

// Chromium in a private mount namespace: a fresh /tmp, and the work folder,
// where the cases keep their pictures and the program its temporary folder,
// hidden under an empty one. Root makes one directly; anyone else in a user
// namespace of their own. The browser's own folder stays in view even when
// the build lies under /tmp: the shell stands in it before /tmp is covered
// and binds it back in place from there.
const wrapper = join(browserFolder, 'sandboxed-chromium');
const ownUsers = process.getuid() === 0 ? '' : '--map-root-user ';
writeFileSync(wrapper, `#!/bin/sh
exec unshare ${ownUsers}-m -- sh -c '
  cd "$1" && mount -t tmpfs hidden /tmp || exit 32
  mkdir -p "$1" "$2" && mount --bind . "$1" && mount -t tmpfs hidden "$2" || exit 32
  shift 2
  exec "$@"' sh '${browserFolder}' '${work}' '${findChromium()}' "$@"
`);
chmodSync(wrapper, 0o755);
process.env.HOVERLUX_CHROMIUM = wrapper;

const session = browserSession({ folder: browserFolder });
const removeBrowserFolder = () => rmSync(browserFolder, { recursive: true, force: true });
process.once('exit', removeBrowserFolder);
after(removeBrowserFolder);

// The page the link leads to, on a web server of the test's own: a page from
// http: may not open a file: address.
let linkServer;
let linkedUrl;
before(async () => {
  linkServer = createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end('<html><head><title>Linked page</title></head><body><p id="arrived">The link was followed.</p></body></html>\n');
  });
  linkServer.listen(0, '127.0.0.1');
  await once(linkServer, 'listening');
  linkedUrl = `http://127.0.0.1:${linkServer.address().port}/linked.htm`;
});
after(() => linkServer?.close());

// A desktop whose default web browser is the Snap of Firefox, in XDG folders
// of the case's own.
function snapDesktop(root) {
  const xdg = join(root, 'xdg');
  const entry = join(xdg, 'data', 'applications', 'firefox_firefox.desktop');
  mkdirSync(join(xdg, 'config'), { recursive: true });
  mkdirSync(dirname(entry), { recursive: true });
  writeFileSync(join(xdg, 'config', 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=firefox_firefox.desktop\nx-scheme-handler/https=firefox_firefox.desktop\n');
  writeFileSync(entry, [
    '[Desktop Entry]',
    'Version=1.0',
    'Type=Application',
    'Name=Firefox Web Browser',
    'Exec=env BAMF_DESKTOP_FILE_HINT=/var/lib/snapd/desktop/applications/firefox_firefox.desktop /snap/bin/firefox %u',
    'X-SnapInstanceName=firefox',
    'MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;',
    '',
  ].join('\n'));
  return {
    XDG_CONFIG_HOME: join(xdg, 'config'),
    XDG_CONFIG_DIRS: join(xdg, 'etc'),
    XDG_DATA_HOME: join(xdg, 'data'),
    XDG_DATA_DIRS: join(xdg, 'share'),
  };
}

function writeCase(path, settings) {
  writeFileSync(path, JSON.stringify(settings, null, 2));
}

// The fixture program kept running: it answers the browser between previews.
function startProgram(testCase, desktop) {
  const fixture = process.env.HOVERLUX_BROWSER_FIXTURE;
  assert.ok(fixture, 'HOVERLUX_BROWSER_FIXTURE names the fixture program (set by CTest)');
  const child = spawn(fixture, ['serve', testCase.caseFile], {
    env: { ...process.env, ...desktop, TMPDIR: testCase.tmp, QT_QPA_PLATFORM: 'offscreen' },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (data) => (stderr += data));
  const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  const ended = once(child, 'exit');
  const nextResult = async () => {
    const { value, done } = await lines.next();
    if (done) assert.fail(`the program ended before it previewed:\n${stderr}`);
    const result = JSON.parse(value);
    assert.deepEqual(result.errors, [], `the program reported errors:\n${stderr}`);
    assert.equal(result.opened.length, 1, 'the desktop was asked to open one thing');
    return result.opened[0];
  };
  return {
    firstPreview: nextResult,
    preview(caseFile) {
      child.stdin.write(`${caseFile}\n`);
      return nextResult();
    },
    async end() {
      child.stdin.end();
      const [code, signal] = await ended;
      assert.equal(code, 0, `the program ended with ${code ?? signal}:\n${stderr}`);
    },
    kill: () => child.kill(),
  };
}

function refused(port) {
  return new Promise((resolve) => {
    const socket = connect({ host: '127.0.0.1', port });
    socket.on('connect', () => {
      socket.destroy();
      resolve(false);
    });
    socket.on('error', (error) => resolve(error.code === 'ECONNREFUSED'));
  });
}

const servedPage = /^http:\/\/127\.0\.0\.1:(\d+)\/[0-9a-f]{32,}\/tmphtm\.htm$/;

const cases = [
  {
    id: 'sandboxed-1',
    title: 'linked, secondary and on-click, pictures named beyond ASCII',
    mode: modes[0],
    pictureNames: namedPictures,
    imageName: 'Knöpfchen',
  },
  { id: 'sandboxed-2', title: 'unlinked, secondary', mode: modes[3] },
];

for (const c of cases) {
  test(`sandboxed browser, ${c.title}; a second preview with another picture, a third with it changed`, { timeout: 180_000 }, async () => {
    const testCase = prepareCase(c.id, { mode: c.mode, pictureNames: c.pictureNames, imageName: c.imageName });
    testCase.settings.url = linkedUrl;
    testCase.linkedUrl = linkedUrl;
    writeCase(testCase.caseFile, testCase.settings);

    const program = startProgram(testCase, snapDesktop(testCase.root));
    try {
      const address = await program.firstPreview();
      const match = servedPage.exec(address);
      assert.ok(match, `the desktop was asked to open the served page, not "${address}"`);
      const port = Number(match[1]);
      // Written into the private temporary folder as for any browser.
      const pageFile = join(testCase.tmp, `hoverlux-${process.getuid()}`, 'tmphtm.htm');
      assert.ok(existsSync(pageFile), 'the page is written to the temporary folder');

      // The browser truly cannot read the program's files...
      await session.withPage((page) =>
        assert.rejects(page.goto(pathToFileURL(pageFile).href), /ERR_FILE_NOT_FOUND/,
          'the page file is out of the sandboxed browser\'s sight'));
      // ...and the served page works there.
      await session.withPage((page) => useRollover(page, address, expectationsOf(testCase, { alt: null })));

      // Another primary picture, then Preview again.
      const earlier = testCase.settings.pictures.up;
      const pictures = {
        ...testCase.settings.pictures,
        up: { path: join(testCase.pictures, 'zweites Bild.png'), color: '#f59e0b', name: 'zweites Bild.png' },
      };
      const second = { ...testCase.settings, pictures };
      const secondCase = join(testCase.root, 'second.json');
      writeCase(secondCase, second);
      assert.equal(await program.preview(secondCase), address, 'the second preview is at the same address');

      await session.withPage(async (page) => {
        await useRollover(page, address, expectationsOf({ ...testCase, settings: second }, { alt: null }));
        // The same picture changed in place and previewed once more: the same
        // tab shows the new picture, for the copy is made afresh, the server
        // reads it at each request and the browser keeps nothing.
        const repainted = { ...pictures, up: { ...pictures.up, color: '#7c3aed' } };
        const thirdCase = join(testCase.root, 'third.json');
        writeCase(thirdCase, { ...second, pictures: repainted });
        assert.equal(await program.preview(thirdCase), address, 'the third preview is at the same address');
        await page.goto(address);
        await expectPicture(page, page.locator('img'), repainted.up, 'the picture changed in place');
      });
      const gone = await fetch(new URL(encodeURIComponent(earlier.name), address));
      assert.equal(gone.status, 404, 'the earlier picture is no longer part of the preview');

      await program.end();
      assert.ok(await refused(port), 'nothing listens on the port once the program has ended');
    } finally {
      program.kill();
    }
  });
}
