// Image names the page has taken already. The rollover script reaches the
// image as document[NAME] and its image objects as the globals NAMEup,
// NAMEdown and NAMEclick, so a name that Chromium resolves to something else
// in either place, or that hides a function the event attributes call,
// breaks the rollover. The candidates are every property of the document,
// every property of the window less its suffix, and the functions called, as
// Chromium has them on a real preview page; each is tried on the page the program
// would write for it, and the program must refuse exactly the names that
// break, with the message it gives for "buttondown".
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { modes, prepareCase, runFixture } from './lib/cases.mjs';
import { browserSession } from './lib/session.mjs';

const session = browserSession();
const suffixes = ['up', 'down', 'click'];

// Whether the rollover works on the page at url: over, press and out change
// the image to the secondary, on-click and primary picture, with no error.
async function rolloverWorks(page, url, pictures) {
  const errors = [];
  const onError = (error) => errors.push(String(error));
  page.on('pageerror', onError);
  try {
    await page.goto(url);
    const shown = await page.evaluate(() => {
      // Through the prototype: the image's own name may hide the document's.
      const image = Document.prototype.querySelector.call(document, 'img');
      const steps = [];
      for (const type of ['mouseover', 'mousedown', 'mouseout']) {
        try {
          image.dispatchEvent(new MouseEvent(type, { bubbles: true }));
        } catch (error) {
          steps.push(`threw ${error}`);
          continue;
        }
        steps.push(decodeURIComponent(new URL(image.src).pathname.split('/').pop()));
      }
      return steps;
    });
    return errors.length === 0 && shown.join() === [pictures.down.name, pictures.click.name, pictures.up.name].join();
  } finally {
    page.off('pageerror', onError);
  }
}

test('the program refuses every image name that breaks the rollover in Chromium, and no other', async () => {
  const testCase = prepareCase('taken-names', { mode: modes[0] });
  const preview = runFixture('preview', testCase);
  const [pageFile] = preview.opened;
  const previewFolder = join(pageFile, '..');

  await session.withPage(async (page) => {
    await page.goto(pathToFileURL(pageFile).href);
    const candidates = await page.evaluate((ends) => {
      const propertiesOf = (object) => {
        const names = new Set();
        for (let o = object; o; o = Object.getPrototypeOf(o)) Object.getOwnPropertyNames(o).forEach((n) => names.add(n));
        return names;
      };
      const found = new Set(propertiesOf(document));
      for (const name of propertiesOf(window)) {
        for (const end of ends) if (name.endsWith(end)) found.add(name.slice(0, -end.length));
      }
      // The functions the event attributes call, which the document's
      // named image would hide from them.
      for (const element of Document.prototype.querySelectorAll.call(document, '[onmouseover], [onmousedown]')) {
        for (const attribute of element.getAttributeNames().filter((name) => name.startsWith('on')))
          for (const call of element.getAttribute(attribute).matchAll(/([\w$]+)\(/g)) found.add(call[1]);
      }
      return [...found].filter((name) => /^[A-Za-z_$][\w$]*$/.test(name)).sort();
    }, suffixes);
    assert.ok(candidates.includes('location') && candidates.length > 100, `the page's properties: ${candidates}`);

    const namesCase = prepareCase('taken-names-verdicts', { mode: modes[0] });
    writeFileSync(namesCase.caseFile, JSON.stringify({ ...namesCase.settings, names: ['buttondown', ...candidates] }));
    const { verdicts } = runFixture('names', namesCase);
    const [functionName, ...rest] = verdicts;
    assert.match(functionName.refusal, /"buttondown"/);
    const refusalOf = (name) => functionName.refusal.replace('"buttondown"', `"${name}"`);

    const wrong = [];
    const broken = [];
    for (const [index, verdict] of rest.entries()) {
      assert.equal(verdict.name, candidates[index], 'the image name is taken as given');
      const file = join(previewFolder, `taken-${index}.htm`);
      writeFileSync(file, verdict.page.map((line) => `${line}\r\n`).join(''));
      const works = await rolloverWorks(page, pathToFileURL(file).href, testCase.settings.pictures);
      if (!works) broken.push(verdict.name);
      const expected = works ? '' : refusalOf(verdict.name);
      if (verdict.refusal !== expected)
        wrong.push(`${verdict.name} ${works ? 'works' : 'breaks'} but the program says "${verdict.refusal}"`);
    }
    assert.ok(broken.includes('location') && broken.includes('buttondown'), `the names that break: ${broken}`);
    assert.deepEqual(wrong, []);
  });
});
