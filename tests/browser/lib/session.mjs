// One browser per suite, one fresh context per test.
import { after, before } from 'node:test';
import { launchChromium } from './chromium.mjs';

// options go to launchChromium.
export function browserSession(options) {
  const session = { browser: null };
  before(async () => {
    session.browser = await launchChromium(options);
  });
  after(async () => {
    await session.browser?.close();
  });
  session.withPage = async (use) => {
    const context = await session.browser.newContext();
    try {
      await use(await context.newPage());
    } finally {
      await context.close();
    }
  };
  return session;
}

// What the page must do for the case's mode.
export function expectationsOf(testCase, extra) {
  const { settings } = testCase;
  return {
    pictures: settings.pictures,
    secondary: settings.secondImage,
    onClick: settings.onClickImage,
    linkedUrl: settings.linkToUrl ? testCase.linkedUrl : null,
    ...extra,
  };
}
