// The modern code, as File > Export… writes it, served over loopback under
// the strictest policy a site sets (Content-Security-Policy: default-src
// 'self'), used by pointer, keyboard and touch in headless Chromium; checked
// with axe-core and the vnu validator.
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { modes, prepareCase, runFixture } from './lib/cases.mjs';
import { axeViolations, expectShown, shownPicture, useKeyboard, usePointer, vnuMessages } from './lib/modern.mjs';
import { serveFolder, watchPage } from './lib/serve.mjs';
import { browserSession } from './lib/session.mjs';

const session = browserSession();
const policy = "default-src 'self'";

// A Modern case exported into its own "site" folder, beside a linked page.
function exportModern(id, { mode, imageName, appearance, pictures, site } = {}) {
  const testCase = prepareCase(id, { mode, imageName });
  const folder = site ?? join(testCase.root, 'upload');
  mkdirSync(folder, { recursive: true });
  copyFileSync(join(testCase.root, 'linked.htm'), join(folder, 'linked.htm'));
  const settings = {
    ...testCase.settings,
    codeStyle: 'modern',
    url: 'linked.htm',
    altEnabled: true,
    alt: 'Next page',
    ...appearance,
    pictures: pictures ?? testCase.settings.pictures,
    exportTo: folder,
  };
  writeFileSync(testCase.caseFile, JSON.stringify(settings, null, 2));
  const result = runFixture('export', testCase);
  return { testCase, settings, folder, result };
}

// Opens path of the folder served under the policy; use gets the page, the
// server and the list of what went wrong on the page.
async function withServedPage(folder, path, use, contextOptions) {
  const server = await serveFolder(folder, { policy });
  try {
    const context = await session.browser.newContext(contextOptions);
    try {
      const page = await context.newPage();
      const problems = await watchPage(page);
      await page.goto(server.url(path), { waitUntil: 'networkidle' });
      await use(page, server, problems);
      assert.deepEqual(problems, [], 'no console error, policy violation or failed request');
    } finally {
      await context.close();
    }
  } finally {
    await server.close();
  }
}

function expectationsFor(settings, server) {
  return {
    pictures: settings.pictures,
    secondary: settings.secondImage,
    onClick: settings.onClickImage,
    linkedUrl: settings.linkToUrl ? server.url('linked.htm') : null,
  };
}

modes.forEach((mode, index) => {
  test(`modern, ${mode.title}: pointer, keyboard and touch under default-src 'self'`, async () => {
    const { settings, folder, result } = exportModern(`modern-${index + 1}`, { mode });
    const pageName = `${settings.imageName}.html`;
    assert.deepEqual(result.opened, [join(folder, pageName)], 'the desktop was asked to open the exported page');
    const expectedFiles = ['hoverlux.css', 'linked.htm', pageName, settings.pictures.up.name];
    if (mode.secondImage) expectedFiles.push(settings.pictures.down.name);
    if (mode.onClickImage) expectedFiles.push(settings.pictures.click.name);
    assert.deepEqual(readdirSync(folder).sort(), expectedFiles.sort(), 'the folder holds the stylesheet, the page and the pictures in use');
    const html = readFileSync(join(folder, pageName), 'utf8');
    assert.doesNotMatch(html, /<script|\son[a-z]+=|style=/i, 'no script, no event attribute, no inline style');

    await withServedPage(folder, pageName, async (page, server) => {
      const wrapper = page.locator('.hoverlux');
      assert.equal(await wrapper.count(), 1);
      await usePointer(page, wrapper, expectationsFor(settings, server));
    });
    if (mode.linkToUrl) {
      await withServedPage(folder, pageName, async (page, server) => {
        await useKeyboard(page, page.locator('.hoverlux'), expectationsFor(settings, server));
      });
    }
    await withServedPage(
      folder,
      pageName,
      async (page, server, problems) => {
        assert.equal(await page.evaluate(() => matchMedia('(hover: hover)').matches), false, 'the touch screen cannot hover');
        const wrapper = page.locator('.hoverlux');
        const box = await wrapper.boundingBox();
        if (mode.linkToUrl) {
          // The link is followed, answered "204 No Content" so that the page
          // stays and shows what the tap left on it.
          let followed = false;
          await page.route('**/linked.htm', (route) => {
            followed = true;
            return route.fulfill({ status: 204 });
          });
          await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
          await page.waitForTimeout(300);
          assert.ok(followed, 'the tap follows the link');
          // A navigation answered 204 is reported as aborted: that one is ours.
          const ours = problems.findIndex((problem) => problem.includes('/linked.htm (net::ERR_ABORTED)'));
          if (ours >= 0) problems.splice(ours, 1);
        } else {
          await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
        }
        await expectShown(page, page.locator('.hoverlux'), settings.pictures.up, 'after a tap');
      },
      { hasTouch: true, isMobile: true, viewport: { width: 400, height: 600 } },
    );
  });
});

test('modern: two rollovers share one folder and one stylesheet, and each works alone on one page', async () => {
  const first = exportModern('modern-two-first', { mode: modes[1], imageName: 'First' });
  const site = first.folder;
  const secondPictures = {
    up: { ...first.settings.pictures.up, path: join(first.testCase.pictures, 'off2.png'), name: 'off2.png', color: '#f4a261' },
    down: { ...first.settings.pictures.down, path: join(first.testCase.pictures, 'over2.png'), name: 'over2.png', color: '#6a4c93' },
  };
  const second = exportModern('modern-two-second', { mode: modes[1], imageName: 'Second', pictures: secondPictures, site });
  assert.deepEqual(
    readdirSync(site).sort(),
    ['First.html', 'Second.html', 'hoverlux.css', 'linked.htm', 'off.png', 'off2.png', 'over.png', 'over2.png'],
    'the second export kept the first one\'s files',
  );
  const bodyOf = (name) => {
    const html = readFileSync(join(site, name), 'utf8');
    return html.slice(html.indexOf('</h1>') + 5, html.indexOf('</main>'));
  };
  const page = readFileSync(join(site, 'First.html'), 'utf8').replace(bodyOf('First.html'), `${bodyOf('First.html')}<p>between</p>${bodyOf('Second.html')}`);
  writeFileSync(join(site, 'both.html'), page);

  await withServedPage(site, 'both.html', async (page, server) => {
    const wrappers = page.locator('.hoverlux');
    assert.equal(await wrappers.count(), 2);
    const [a, b] = [wrappers.nth(0), wrappers.nth(1)];
    const box = await a.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await expectShown(page, a, first.settings.pictures.down, 'pointer over the first');
    assert.equal(await shownPicture(b), 'off2.png', 'the second stays at rest');
    await page.mouse.move(0, 0);
    await usePointer(page, b, expectationsFor(second.settings, server));
  });
});

test('modern: the @2x twin is chosen on a screen of twice the density, and exported', async () => {
  const prepared = prepareCase('modern-twins', { mode: modes[0] });
  const pictures = {};
  for (const [role, picture] of Object.entries(prepared.settings.pictures)) {
    const name = picture.name.replace('.png', '@2x.png');
    pictures[role] = { ...picture, twin: { path: join(prepared.pictures, name), color: picture.color, name } };
  }
  const { settings, folder } = exportModern('modern-twins', { mode: modes[0], pictures });
  for (const picture of Object.values(pictures)) assert.ok(readdirSync(folder).includes(picture.twin.name), `${picture.twin.name} was exported`);

  for (const scale of [1, 2]) {
    await withServedPage(
      folder,
      `${settings.imageName}.html`,
      async (page) => {
        const wrapper = page.locator('.hoverlux');
        const up = scale === 2 ? { ...pictures.up, name: pictures.up.twin.name } : pictures.up;
        const down = scale === 2 ? { ...pictures.down, name: pictures.down.twin.name } : pictures.down;
        await expectShown(page, wrapper, up, `at rest, scale ${scale}`);
        const size = await wrapper.locator('.hoverlux-up').evaluate((img) => [img.width, img.height, img.naturalWidth]);
        assert.deepEqual(size, [48, 32, 48], `the picture keeps its size in CSS pixels at scale ${scale}`);
        const box = await wrapper.boundingBox();
        await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
        await expectShown(page, wrapper, down, `pointer over, scale ${scale}`);
      },
      { deviceScaleFactor: scale },
    );
  }
});

test('modern: a larger over picture does not move the page; sizes come from the primary picture', async () => {
  const prepared = prepareCase('modern-sizes', { mode: modes[1] });
  const pictures = { ...prepared.settings.pictures, down: { ...prepared.settings.pictures.down, width: 80, height: 60 } };
  const { settings, folder } = exportModern('modern-sizes', { mode: modes[1], pictures });
  await withServedPage(folder, `${settings.imageName}.html`, async (page) => {
    const wrapper = page.locator('.hoverlux');
    const before = await wrapper.boundingBox();
    await page.mouse.move(before.x + 10, before.y + 10);
    await expectShown(page, wrapper, pictures.down, 'pointer over the image');
    assert.deepEqual(await wrapper.boundingBox(), before, 'the rollover keeps its box');
  });
});

test("modern: Export's page has no axe-core violation and no vnu error or warning, nor its stylesheet", async () => {
  const { settings, folder } = exportModern('modern-checks', {
    mode: modes[0],
    appearance: { border: '2', hSpace: '4', vSpace: '3', alignment: 'Middle', alt: 'Grüne Taste – "weiter" & mehr' },
  });
  const pageName = `${settings.imageName}.html`;
  assert.deepEqual(vnuMessages(join(folder, pageName)), [], 'the validator has nothing to say of the page');
  assert.deepEqual(vnuMessages(join(folder, 'hoverlux.css'), '--css'), [], 'nor of the stylesheet');
  await withServedPage(folder, pageName, async (page) => {
    assert.deepEqual(await axeViolations(page), [], 'axe-core finds no violation');
    const wrapper = page.locator('.hoverlux');
    const style = await wrapper.evaluate((element) => {
      const computed = getComputedStyle(element);
      return [computed.borderTopWidth, computed.marginLeft, computed.marginTop, computed.verticalAlign];
    });
    assert.deepEqual(style, ['2px', '4px', '3px', 'middle'], 'border, spaces and alignment reach the page');
    assert.equal(await wrapper.locator('img').first().getAttribute('alt'), 'Grüne Taste – "weiter" & mehr');
  });
});

test('modern preview shows the code as it will be pasted: alternative text, alignment, spacing, the stylesheet', async () => {
  const testCase = prepareCase('modern-preview', { mode: modes[0] });
  const settings = {
    ...testCase.settings,
    codeStyle: 'modern',
    altEnabled: true,
    alt: 'Weiter',
    border: '1',
    hSpace: '6',
    vSpace: '2',
    alignment: 'Top',
    // The page is served as a host would serve it, the linked page beside it.
    url: 'linked.htm',
  };
  writeFileSync(testCase.caseFile, JSON.stringify(settings, null, 2));
  const result = runFixture('preview', testCase);
  const temp = join(testCase.tmp, `hoverlux-${process.getuid()}`);
  assert.deepEqual(result.opened, [join(temp, 'tmphtm.htm')]);
  copyFileSync(join(testCase.root, 'linked.htm'), join(temp, 'linked.htm'));
  await withServedPage(temp, 'tmphtm.htm', async (page, server) => {
    const wrapper = page.locator('.hoverlux');
    assert.equal(await wrapper.locator('.hoverlux-up').getAttribute('alt'), 'Weiter');
    const style = await wrapper.evaluate((element) => {
      const computed = getComputedStyle(element);
      return [computed.borderTopWidth, computed.marginLeft, computed.marginTop, computed.verticalAlign];
    });
    assert.deepEqual(style, ['1px', '6px', '2px', 'top'], 'border, spaces and alignment as the code gives them');
    await usePointer(page, wrapper, expectationsFor(settings, server));
  });
});

for (const codeStyle of ['classic', 'modern']) {
  test(`${codeStyle}: a pictures folder leads every reference, and Export copies the pictures into it`, async () => {
    const testCase = prepareCase(`folder-${codeStyle}`, { mode: modes[0] });
    const folder = join(testCase.root, 'upload');
    mkdirSync(folder);
    copyFileSync(join(testCase.root, 'linked.htm'), join(folder, 'linked.htm'));
    const settings = {
      ...testCase.settings,
      codeStyle,
      picturesFolder: 'Bilder 1/',
      url: 'linked.htm',
      altEnabled: true,
      alt: 'Next page',
      exportTo: folder,
    };
    writeFileSync(testCase.caseFile, JSON.stringify(settings, null, 2));
    const result = runFixture('export', testCase);
    const pageName = codeStyle === 'modern' ? `${settings.imageName}.html` : 'rollover.html';
    assert.deepEqual(result.opened, [join(folder, pageName)]);
    assert.deepEqual(readdirSync(join(folder, 'Bilder 1')).sort(), ['off.png', 'over.png', 'press.png'], 'the pictures are in the pictures folder');
    assert.ok(!readdirSync(folder).includes('off.png'), 'and not beside the page');

    const server = await serveFolder(folder, codeStyle === 'modern' ? { policy } : {});
    try {
      await session.withPage(async (page) => {
        const problems = await watchPage(page);
        await page.goto(server.url(pageName), { waitUntil: 'networkidle' });
        const expected = { ...expectationsFor(settings, server), pictures: settings.pictures };
        if (codeStyle === 'modern') {
          await usePointer(page, page.locator('.hoverlux'), expected);
        } else {
          const image = page.locator('img');
          const box = await image.boundingBox();
          await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
          await page.waitForFunction((img) => img.src.endsWith('/Bilder%201/over.png') && img.complete, await image.elementHandle());
          await page.mouse.down();
          await page.waitForFunction((img) => img.src.endsWith('/Bilder%201/press.png') && img.complete, await image.elementHandle());
          await page.mouse.move(0, 0);
          await page.mouse.up();
        }
        assert.deepEqual(problems, [], 'no failed request, no console error');
      });
    } finally {
      await server.close();
    }
  });
}
