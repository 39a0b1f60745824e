// The shared controls on their test page (tests/gallery, built into
// build/ui-gallery): what they do when used, and how they look in both themes.
import { mkdirSync } from 'node:fs';
import type { Server } from 'node:http';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { galleryDir, launchBrowser, screenshotDir, serveDist } from './harness';

let browser: Browser;
let server: Server;
let origin: string;
let page: Page;

beforeAll(async () => {
  ({ server, origin } = await serveDist(galleryDir));
  browser = await launchBrowser();
  page = await (await browser.newContext({ viewport: { width: 1240, height: 800 } })).newPage();
});

afterAll(async () => {
  await browser?.close();
  server?.close();
});

beforeEach(async () => {
  await page.goto(origin + '/');
  await page.getByRole('button', { name: 'Save' }).waitFor();
});

const events = () => page.evaluate(() => window.events);
const style = (selector: string, property: string) =>
  page.locator(selector).first().evaluate((el, p) => getComputedStyle(el).getPropertyValue(p), property);
async function setRoot(fontSize: string, classes: string[]) {
  await page.evaluate(
    ([size, names]) => {
      document.documentElement.style.fontSize = size as string;
      document.documentElement.className = (names as string[]).join(' ');
    },
    [fontSize, classes],
  );
  // Let the 150 ms colour transitions finish before colours are read.
  await page.waitForTimeout(300);
}

describe('controls in use', () => {
  it('a disabled button is faded, shows the not-allowed cursor and ignores clicks', async () => {
    const disabled = page.getByRole('button', { name: 'Disabled' });
    await disabled.click({ force: true });
    await page.getByRole('button', { name: 'Save' }).click();
    expect(await events()).toEqual(['primary']);
    expect(await disabled.evaluate((el) => [getComputedStyle(el).opacity, getComputedStyle(el).cursor])).toEqual(['0.4', 'not-allowed']);
  });

  it('the toggle changes from a click anywhere on its row and from the keyboard', async () => {
    await page.getByText('Fewer animations').click();
    const box = page.getByRole('checkbox', { name: /Reduce motion/ });
    expect(await box.isChecked()).toBe(true);
    await box.focus();
    await page.keyboard.press('Space');
    expect(await box.isChecked()).toBe(false);
    expect(await events()).toEqual(['toggle:true', 'toggle:false']);
  });

  it('a segment click reports its value, also for the one already selected', async () => {
    const group = page.getByRole('radiogroup', { name: 'Text size' });
    await group.getByRole('radio', { name: 'Default' }).click();
    await group.getByRole('radio', { name: 'Large' }).click();
    expect(await events()).toEqual(['segment:default', 'segment:large']);
    expect(await group.getByRole('radio', { name: 'Large' }).getAttribute('aria-checked')).toBe('true');
  });

  it('tabs report their key; a count of 0 shows, a tab without a count has no pill', async () => {
    const tabs = page.getByRole('tab');
    expect(await tabs.allInnerTexts()).toEqual(['All\n0', 'Void\n3', 'Plain']);
    await page.getByRole('tab', { name: /Void/ }).click();
    expect(await events()).toEqual(['tab:void']);
    expect(await page.getByRole('tab', { name: /Void/ }).getAttribute('aria-selected')).toBe('true');
  });

  it('clicking a field caption focuses its control', async () => {
    await page.getByText('Client name').click();
    expect(await page.evaluate(() => document.activeElement?.getAttribute('placeholder'))).toBe('Name');
  });
});

describe('visual system on the controls', () => {
  it('rem sizes follow the root font size; px sizes stay', async () => {
    await setRoot('125%', []);
    expect(await style('button', 'font-size')).toBe('17.5px');
    expect(await style('h2', 'font-size')).toBe('11px');
    expect(await style('[role="tab"] span', 'font-size')).toBe('10px');
  });

  it('motion-off switches transitions off', async () => {
    expect(await style('button', 'transition-duration')).toBe('0.15s');
    await setRoot('100%', ['motion-off']);
    expect(await style('button', 'transition-duration')).toBe('0s');
  });

  it('dark recolours cards and text without a reload; contrast-high changes only lines and dim text', async () => {
    const card = () => style('.shadow-card', 'background-color');
    const sectionTitle = () => style('h2', 'color');
    const primary = () => style('button', 'background-color');
    expect([await card(), await primary()]).toEqual(['rgb(255, 255, 255)', 'rgb(0, 111, 87)']);
    await setRoot('100%', ['dark']);
    expect([await card(), await primary()]).toEqual(['rgb(18, 24, 21)', 'rgb(21, 156, 119)']);
    const before = await sectionTitle();
    await setRoot('100%', ['dark', 'contrast-high']);
    expect(await sectionTitle()).not.toBe(before);
    expect([await card(), await primary()]).toEqual(['rgb(18, 24, 21)', 'rgb(21, 156, 119)']);
  });

  it('screenshots of the controls in light and dark', async () => {
    mkdirSync(screenshotDir, { recursive: true });
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: join(screenshotDir, 'controls-light.png') });
    await setRoot('100%', ['dark']);
    await page.screenshot({ path: join(screenshotDir, 'controls-dark.png') });
    expect(await style('body', 'background-color')).toBe('rgb(11, 16, 14)');
  });
});
