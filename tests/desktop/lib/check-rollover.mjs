// Uses a page the real program previewed in headless Chromium, as a person
// would: node check-rollover.mjs PAGE EXPECTED.json, where EXPECTED holds
// what useRollover expects.
import { readFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';
import { launchChromium } from '../../browser/lib/chromium.mjs';
import { useRollover } from '../../browser/lib/rollover.mjs';

const [pageFile, expectedFile] = process.argv.slice(2);
const expected = JSON.parse(readFileSync(expectedFile, 'utf8'));
const browser = await launchChromium();
try {
  const page = await browser.newPage();
  await useRollover(page, pathToFileURL(pageFile).href, expected);
  console.log('the previewed page works in Chromium');
} finally {
  await browser.close();
}
