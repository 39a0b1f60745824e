import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { screenshotDir, Session, sharePageSession } from './harness';
import { deferred, deliver, foundUpdate, nav, openSettings, serveManifest } from './settingsSupport';

let session: Session;
sharePageSession((opened) => (session = opened));

const start = new Date(2027, 0, 2, 9, 0, 0);

/** The page on a stopped clock: the quiet check runs only when the test
 *  moves time on. `check` is what the updater answers. */
async function open(check: () => unknown, storage: Record<string, string> = {}, path = '/'): Promise<Page> {
  const page = session.page;
  await page.clock.install({ time: start });
  await page.clock.pauseAt(start);
  await serveManifest(page, { status: 404 });
  await session.reset(path, storage);
  session.platform.on('plugin:updater|check', check);
  if (path === '/') await page.locator('nav[aria-label="Main"]').waitFor();
  return page;
}

const card = (page: Page) => page.getByRole('dialog', { name: 'Update available' });
const checks = () => session.platform.calls.filter((c) => c.name === 'plugin:updater|check').length;
const button = (page: Page, name: string) => card(page).getByRole('button', { name, exact: true });

/** Lets the page's answers and renders land after a step of the clock; real
 *  time, since the page's own timers stand still. */
async function settle(page: Page): Promise<void> {
  await page.waitForTimeout(300);
}

async function showCard(page: Page): Promise<void> {
  await page.clock.runFor(5000);
  await card(page).waitFor();
}

describe('the quiet check', () => {
  it('runs once, 5 s after the frame starts, and never again in the run', async () => {
    const page = await open(() => foundUpdate('0.7.0', 'Faster search.\nBackups remember their folder.'));
    await page.waitForTimeout(300);
    await page.clock.runFor(4900);
    await settle(page);
    expect(checks()).toBe(0);
    expect(await card(page).count()).toBe(0);
    await page.clock.runFor(100);
    await card(page).waitFor();
    expect(checks()).toBe(1);
    expect(await card(page).innerText()).toContain('Quorvi 0.7.0');
    expect(await card(page).getByText('Faster search.').innerText()).toBe('Faster search.\nBackups remember their folder.');

    await button(page, 'Later').click();
    expect(await card(page).count()).toBe(0);
    await nav(page, 'Settings').click();
    await nav(page, 'Dashboard').click();
    await page.clock.runFor(60_000);
    await settle(page);
    expect(checks()).toBe(1);
    expect(await card(page).count()).toBe(0);
  });

  it.each<[string, () => unknown]>([
    ['nothing newer', () => null],
    ['a failed check', () => {
      throw new Error('error sending request for url (https://updates.nalvern.invalid/quorvi/latest.json)');
    }],
  ])('shows nothing after %s', async (_name, check) => {
    const page = await open(check);
    await page.clock.runFor(5000);
    await expect.poll(checks).toBe(1);
    await settle(page);
    expect(await card(page).count()).toBe(0);
  });

  it.each<[string, string | undefined, string, boolean]>([
    ['the skipped version', '0.7.0', '0.7.0', false],
    ['the next version after a skipped one', '0.7.0', '0.7.1', true],
    ['a version when none was skipped', undefined, '0.7.0', true],
  ])('%s', async (_name, skipped, found, shown) => {
    const page = await open(() => foundUpdate(found), skipped === undefined ? {} : { skipUpdateVersion: skipped });
    await page.clock.runFor(5000);
    await expect.poll(checks).toBe(1);
    await settle(page);
    expect(await card(page).count()).toBe(shown ? 1 : 0);
  });

  it('"Don\'t remind" keeps the version and closes the card', async () => {
    const page = await open(() => foundUpdate('0.7.1'), { skipUpdateVersion: '0.7.0' });
    await showCard(page);
    expect(await card(page).getByText('Faster', { exact: false }).count()).toBe(0);
    await card(page).getByRole('button', { name: "Don't remind for 0.7.1" }).click();
    expect(await card(page).count()).toBe(0);
    expect(await page.evaluate(() => localStorage.getItem('skipUpdateVersion'))).toBe('0.7.1');
  });

  it('the close mark closes the card', async () => {
    const page = await open(() => foundUpdate('0.7.0'));
    await showCard(page);
    await card(page).getByRole('button', { name: 'Close' }).click();
    expect(await card(page).count()).toBe(0);
    expect(await page.evaluate(() => localStorage.getItem('skipUpdateVersion'))).toBeNull();
  });

  it.each<[string, (page: Page) => Promise<void>]>([
    ['Later', (page) => button(page, 'Later').click()],
    ['the close mark', (page) => card(page).getByRole('button', { name: 'Close' }).click()],
    ["Don't remind", (page) => card(page).getByRole('button', { name: "Don't remind for 0.7.0" }).click()],
  ])('%s lets the program release the update it found', async (_name, close) => {
    const page = await open(() => foundUpdate('0.7.0', '', 31));
    await showCard(page);
    const released = () => session.platform.calls.filter((c) => c.name === 'plugin:resources|close');
    await settle(page);
    expect(released()).toEqual([]);
    await close(page);
    await expect.poll(released).toEqual([{ name: 'plugin:resources|close', args: { rid: 31 } }]);
  });

  it('is not part of the PDF preview page', async () => {
    const page = await open(() => foundUpdate('0.7.0'), {}, '/?preview=pdf');
    await page.clock.runFor(10_000);
    await settle(page);
    expect(checks()).toBe(0);
    expect(await card(page).count()).toBe(0);
  });
});

describe('installing from the card', () => {
  const fill = (page: Page) => card(page).getByRole('progressbar').locator('div').evaluate((el) => (el as HTMLElement).style.width);
  const progressText = (page: Page) => card(page).getByRole('progressbar').locator('xpath=following-sibling::div').innerText();

  it('shows the share of the announced size, never past 100, then restarts', async () => {
    const page = await open(() => foundUpdate('0.7.0', '', 21));
    await showCard(page);
    const install = deferred<null>();
    session.platform.on('plugin:updater|download_and_install', () => install.promise);
    session.platform.on('plugin:process|restart', () => null);
    await button(page, 'Update now').click();
    await card(page).getByRole('progressbar').waitFor();
    expect(await button(page, 'Update now').count()).toBe(0);
    expect(await fill(page)).toBe('40%');
    const call = session.platform.calls.find((c) => c.name === 'plugin:updater|download_and_install');
    expect(call?.args.rid).toBe(21);
    const channel = call?.args.onEvent as number;

    const steps: Array<[unknown, string, string]> = [
      [{ event: 'Started', data: { contentLength: 1000 } }, '40%', 'Downloading update…'],
      [{ event: 'Progress', data: { chunkLength: 250 } }, '25%', 'Downloading update…'],
      [{ event: 'Progress', data: { chunkLength: 705 } }, '96%', 'Downloading update…'],
      [{ event: 'Progress', data: { chunkLength: 300 } }, '100%', 'Restarting…'],
      [{ event: 'Progress', data: { chunkLength: 300 } }, '100%', 'Restarting…'],
      [{ event: 'Finished' }, '100%', 'Restarting…'],
    ];
    for (const [event, width, text] of steps) {
      await deliver(page, channel, event);
      await expect.poll(() => fill(page), { message: JSON.stringify(event) }).toBe(width);
      expect(await progressText(page)).toBe(text);
    }
    mkdirSync(screenshotDir, { recursive: true });
    await page.screenshot({ path: join(screenshotDir, 'update-card-installing.png'), animations: 'disabled' });
    expect(session.platform.calls.filter((c) => c.name === 'plugin:process|restart')).toEqual([]);
    install.resolve(null);
    await expect.poll(() => session.platform.calls.filter((c) => c.name === 'plugin:process|restart').length).toBe(1);
  });

  it('a failed install shows the updater\'s text and brings the buttons back', async () => {
    const page = await open(() => foundUpdate('0.7.0'));
    await showCard(page);
    session.platform.on('plugin:updater|download_and_install', () => {
      throw new Error('The signature was created with a different key than the one provided');
    });
    await button(page, 'Update now').click();
    await card(page).getByText('The signature was created with a different key than the one provided').waitFor();
    expect(await card(page).getByRole('progressbar').count()).toBe(0);
    expect(await button(page, 'Update now').isEnabled()).toBe(true);
    expect(session.platform.calls.some((c) => c.name === 'plugin:process|restart')).toBe(false);

    // A second try clears the old text while it runs.
    const install = deferred<null>();
    session.platform.on('plugin:updater|download_and_install', () => install.promise);
    await button(page, 'Update now').click();
    await card(page).getByRole('progressbar').waitFor();
    expect(await card(page).getByText('different key').count()).toBe(0);
    // Closing during an install only hides the card: the install goes on.
    await card(page).getByRole('button', { name: 'Close' }).click();
    session.platform.on('plugin:process|restart', () => null);
    install.resolve(null);
    await expect.poll(() => session.platform.calls.filter((c) => c.name === 'plugin:process|restart').length).toBe(1);
  });

  it('is independent of the Settings section', async () => {
    const page = await open(() => foundUpdate('0.7.0'));
    await showCard(page);
    await openSettings(page);
    // The section has found nothing yet, though the card has.
    expect(await page.locator('[data-section="updates"]').getByText('is available').count()).toBe(0);
    expect(await card(page).count()).toBe(1);
  });
});

describe('screenshots', () => {
  it('of the card in light and dark', async () => {
    mkdirSync(screenshotDir, { recursive: true });
    for (const theme of ['light', 'dark']) {
      const page = await open(() => foundUpdate('0.7.0', 'Reminders for quarterly TDS returns.\nReceipt PDFs lay out faster.\nThe directory remembers its last search.'), { theme });
      await showCard(page);
      await page.screenshot({ path: join(screenshotDir, `update-card-${theme}.png`), animations: 'disabled' });
    }
  });
});
