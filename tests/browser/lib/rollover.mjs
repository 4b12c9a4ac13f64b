// Uses a rollover page as a person would: looks at the image, moves the
// pointer over it, presses the button on it, leaves it, follows its link.
import assert from 'node:assert/strict';
import { coloursAtMiddle } from './chromium.mjs';

function rgb(hex) {
  return [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));
}

// Waits until the image shows the picture of the role: its current src names
// the picture's file and the file has loaded; then the screen must show the
// picture's colour.
export async function expectPicture(page, image, picture, step) {
  const shown = () =>
    image.evaluate((img) => ({
      file: decodeURIComponent(new URL(img.src).pathname.split('/').pop()),
      complete: img.complete,
      naturalWidth: img.naturalWidth,
    }));
  try {
    await page.waitForFunction(
      ([img, file]) =>
        img.complete && img.naturalWidth > 0 && decodeURIComponent(new URL(img.src).pathname.split('/').pop()) === file,
      [await image.elementHandle(), picture.name],
      { timeout: 5_000 },
    );
  } catch {
    assert.fail(`${step}: expected "${picture.name}" to be shown and loaded, the image has ${JSON.stringify(await shown())}`);
  }

  const expected = rgb(picture.color);
  const colours = await coloursAtMiddle(page, await image.boundingBox());
  for (const colour of colours) {
    const near = colour.every((value, i) => Math.abs(value - expected[i]) <= 8);
    assert.ok(near, `${step}: the screen shows rgb(${colour}) where "${picture.name}" is rgb(${expected})`);
  }
}

// expected: pictures { up, down, click } as { name, color }; secondary and
// onClick say which pictures the mode uses; linkedUrl is the link's address,
// or null when the image is not linked; alt the image's alternative text, or
// null when it has none; style the computed style values the appearance
// settings give the image.
export async function useRollover(page, url, expected) {
  const { pictures } = expected;
  await page.goto(url);
  const image = page.locator('img');
  assert.equal(await image.count(), 1, 'the page shows one image');

  await expectPicture(page, image, pictures.up, 'at rest');
  const alt = await image.evaluate((img) => img.getAttribute('alt'));
  assert.equal(alt, expected.alt, 'the alternative text');
  for (const [property, value] of Object.entries(expected.style ?? {})) {
    const computed = await image.evaluate((img, name) => getComputedStyle(img)[name], property);
    assert.equal(computed, value, `the image's ${property}`);
  }

  const box = await image.boundingBox();
  const middle = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  const away = { x: box.x + box.width + 150, y: box.y + box.height + 150 };
  const hovered = expected.secondary ? pictures.down : pictures.up;

  await page.mouse.move(middle.x, middle.y);
  await expectPicture(page, image, hovered, 'pointer over the image');

  await page.mouse.move(away.x, away.y);
  await expectPicture(page, image, pictures.up, 'pointer left the image');

  await page.mouse.move(middle.x, middle.y);
  await expectPicture(page, image, hovered, 'pointer back over the image');
  await page.mouse.down();
  await expectPicture(page, image, expected.onClick ? pictures.click : hovered, 'button pressed on the image');
  await page.mouse.move(away.x, away.y);
  await expectPicture(page, image, pictures.up, 'pointer left the image with the button pressed');
  // Released elsewhere, the press is no click on the image.
  await page.mouse.up();
  assert.equal(page.url(), url, 'a press released away from the image follows no link');

  const link = await image.evaluate((img) => img.closest('a')?.href ?? null);
  assert.equal(link, expected.linkedUrl, 'the image links to the URL');
  await page.mouse.move(middle.x, middle.y);
  if (expected.linkedUrl) {
    await Promise.all([page.waitForURL(expected.linkedUrl, { timeout: 10_000 }), page.mouse.click(middle.x, middle.y)]);
    assert.equal(await page.locator('#arrived').textContent(), 'The link was followed.');
  } else {
    await page.mouse.click(middle.x, middle.y);
    await expectPicture(page, image, expected.onClick ? pictures.click : hovered, 'image clicked');
    assert.equal(page.url(), url, 'an unlinked image goes nowhere');
  }
}
