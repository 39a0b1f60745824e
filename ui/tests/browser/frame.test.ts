import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { screenshotDir, Session, sharePageSession } from './harness';
import { row, seed, showList } from './receiptsSupport';

let session: Session;
sharePageSession((opened) => (session = opened));

async function open(path = '/', storage: Record<string, string> = {}): Promise<Page> {
  const page = await session.reset(path, storage);
  await page.locator('nav[aria-label="Main"]').waitFor();
  return page;
}

async function reload(page: Page): Promise<void> {
  await page.reload();
  await page.locator('nav[aria-label="Main"]').waitFor();
}

const nav = (page: Page, label: string) => page.locator('nav[aria-label="Main"] button', { hasText: label });
const currentView = (page: Page) => page.locator('main').getAttribute('data-view');
const highlighted = (page: Page) => page.locator('nav[aria-label="Main"] button[aria-current="page"]').allInnerTexts();
const rootClasses = (page: Page) => page.evaluate(() => [...document.documentElement.classList].sort());
const stored = (page: Page, key: string) => page.evaluate((k) => localStorage.getItem(k), key);

describe('navigation', () => {
  it('starts on the dashboard with the six items in their three groups', async () => {
    const page = await open();
    expect(await currentView(page)).toBe('dashboard');
    expect(await highlighted(page)).toEqual(['Dashboard']);
    const groups = await page.locator('nav[aria-label="Main"] > div > div:first-child').allInnerTexts();
    expect(groups.map((g) => g.toUpperCase())).toEqual(['OVERVIEW', 'RECORDS', 'SYSTEM']);
    const items = await page.locator('nav[aria-label="Main"] button').allInnerTexts();
    expect(items).toEqual(['Dashboard', 'Analytics', 'Receipts', 'Directory', 'Templates', 'Settings']);
  });

  it('each item opens its view and is the one highlighted', async () => {
    const page = await open();
    const table: Array<[string, string]> = [
      ['Analytics', 'analytics'],
      ['Receipts', 'list'],
      ['Directory', 'directory'],
      ['Templates', 'templates'],
      ['Settings', 'settings'],
      ['Dashboard', 'dashboard'],
    ];
    for (const [label, view] of table) {
      await nav(page, label).click();
      expect(await currentView(page), label).toBe(view);
      expect(await highlighted(page), label).toEqual([label]);
    }
  });

  it('"New Receipt" opens the form with Dashboard highlighted', async () => {
    const page = await open();
    await nav(page, 'Directory').click();
    const button = page.locator('aside').getByRole('button', { name: 'New Receipt' });
    expect(await button.getAttribute('title')).toBe('Ctrl+N');
    await button.click();
    expect(await currentView(page)).toBe('new');
    expect(await highlighted(page)).toEqual(['Dashboard']);
  });

  it('a screen is created anew each time its view is entered', async () => {
    const page = await open();
    const screenIds: string[] = [];
    for (const label of ['Analytics', 'Templates', 'Analytics']) {
      await nav(page, label).click();
      screenIds.push((await page.locator('main').getAttribute('data-screen')) ?? '');
    }
    expect(screenIds).toEqual(['analytics:0', 'templates:0', 'analytics:0']);
  });
});

describe('Ctrl+N', () => {
  it('opens a new receipt from any view; Shift or Alt leave it alone', async () => {
    const page = await open();
    await nav(page, 'Analytics').click();
    await page.keyboard.press('Control+Shift+N');
    expect(await currentView(page)).toBe('analytics');
    await page.keyboard.press('Control+Alt+n');
    expect(await currentView(page)).toBe('analytics');
    await page.keyboard.press('Control+n');
    expect(await currentView(page)).toBe('new');
    await nav(page, 'Settings').click();
    await page.keyboard.press('Control+N');
    expect(await currentView(page)).toBe('new');
  });

  it('works while a text field has focus and is kept from the web view', async () => {
    const page = await open();
    await nav(page, 'Templates').click();
    await page.evaluate(() => {
      const input = document.createElement('input');
      input.id = 'probe';
      document.querySelector('main')?.after(input);
      window.addEventListener('keydown', (e) => {
        if (e.key === 'n') document.body.dataset.prevented = String(e.defaultPrevented);
      });
    });
    await page.locator('#probe').focus();
    await page.keyboard.press('Control+n');
    expect(await currentView(page)).toBe('new');
    expect(await page.evaluate(() => document.body.dataset.prevented)).toBe('true');
  });
});

describe('screens of the frame', () => {
  const clientName = (page: Page) => page.getByLabel('Client name');

  it('Ctrl+N on an open new-receipt form keeps what was typed; leaving the form drops it', async () => {
    const page = await open();
    await page.locator('aside').getByRole('button', { name: 'New Receipt' }).click();
    await clientName(page).fill('Rede Zir');
    await page.keyboard.press('Control+n');
    expect(await clientName(page).inputValue()).toBe('Rede Zir');
    await nav(page, 'Dashboard').click();
    await page.keyboard.press('Control+n');
    expect(await clientName(page).inputValue()).toBe('');
  });

  it('"Receipts" stays highlighted on a receipt detail', async () => {
    const page = await open();
    const receipt = await seed(session, { client_name: 'Asha Rao', amount: 2500 });
    await showList(page);
    await row(page, receipt.receipt_number).click();
    await page.getByRole('heading', { name: receipt.receipt_number }).waitFor();
    expect(await currentView(page)).toBe('detail');
    expect(await highlighted(page)).toEqual(['Receipts']);
    expect(await page.locator('main').getAttribute('data-screen')).toBe(`detail:${receipt.id}`);
  });
});

describe('theme', () => {
  it('a first start is light and writes "light"; the switch goes dark and stays dark across a reload', async () => {
    const page = await open();
    const toggle = page.getByRole('button', { name: /Go (Dark|Light)/ });
    expect(await rootClasses(page)).not.toContain('dark');
    expect(await stored(page, 'theme')).toBe('light');
    expect(await toggle.getAttribute('aria-pressed')).toBe('false');
    expect(await toggle.innerText()).toContain('Go Dark');

    await toggle.click();
    expect(await rootClasses(page)).toContain('dark');
    expect(await stored(page, 'theme')).toBe('dark');
    expect(await toggle.getAttribute('aria-pressed')).toBe('true');
    expect(await toggle.innerText()).toContain('Go Light');
    const ink = () => page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    expect(await ink()).toBe('rgb(11, 16, 14)');

    await reload(page);
    expect(await rootClasses(page)).toContain('dark');
    expect(await ink()).toBe('rgb(11, 16, 14)');

    await toggle.click();
    expect(await stored(page, 'theme')).toBe('light');
    expect(await ink()).toBe('rgb(247, 248, 246)');
  });

  it('a stored theme other than exactly "dark" gives light and is written back', async () => {
    const page = await open('/', { theme: 'Dark' });
    expect(await rootClasses(page)).not.toContain('dark');
    expect(await stored(page, 'theme')).toBe('light');
  });
});

describe('appearance prefs', () => {
  const withPrefs = (prefs: string) => open('/', { prefs });
  const firstDraw = (page: Page) =>
    page.evaluate(() => (window as unknown as { __firstDraw?: { fontSize: string; classes: string[] } }).__firstDraw);

  const rootFontSize = (page: Page) => page.evaluate(() => getComputedStyle(document.documentElement).fontSize);

  it.each<[string, string, string, string[]]>([
    ['xl, reduced motion and high contrast', '{"fontScale":"xl","reduceMotion":true,"highContrast":true}', '20px', ['contrast-high', 'motion-off']],
    ['compact', '{"fontScale":"compact"}', '15px', []],
    ['large', '{"fontScale":"large","reduceMotion":false}', '18px', []],
    ['an unknown scale and reduceMotion 1', '{"fontScale":"huge","reduceMotion":1}', '16px', ['motion-off']],
    ['text that is not JSON', '{oops', '16px', []],
  ])('%s', async (_label, prefs, fontSize, classes) => {
    const page = await withPrefs(prefs);
    expect(await rootFontSize(page)).toBe(fontSize);
    expect((await rootClasses(page)).filter((c) => c !== 'dark')).toEqual(classes);
    // Already in place when the frame was first put into the page.
    const first = await firstDraw(page);
    expect(first?.fontSize).toBe({ '15px': '93.75%', '16px': '100%', '18px': '112.5%', '20px': '125%' }[fontSize]);
    expect(first?.classes.filter((c) => c !== 'dark')).toEqual(classes);
  });

  it('the text size scales rem sizes and leaves px sizes alone', async () => {
    const page = await withPrefs('{"fontScale":"xl"}');
    const sizes = await page.evaluate(() => {
      const item = document.querySelector('nav[aria-label="Main"] button') as HTMLElement;
      const groupTitle = document.querySelector('nav[aria-label="Main"] > div > div:first-child') as HTMLElement;
      return [getComputedStyle(item).fontSize, getComputedStyle(groupTitle).fontSize, getComputedStyle(document.querySelector('aside') as HTMLElement).width];
    });
    // 0.875rem and 15rem grow with the root; the 10px group title does not.
    expect(sizes).toEqual(['17.5px', '10px', '300px']);
  });

  it('reduced motion switches the entry animations off; high contrast widens the focus ring', async () => {
    const probe = (page: Page) =>
      page.evaluate(() => {
        const el = document.createElement('div');
        el.className = 'view-enter';
        document.body.append(el);
        const animation = getComputedStyle(el).animationName;
        el.remove();
        return animation;
      });
    const focusRing = async (page: Page) => {
      await page.keyboard.press('Tab');
      // Colour transitions include the outline's colour.
      await page.waitForTimeout(300);
      return page.evaluate(() => {
        const style = getComputedStyle(document.activeElement as HTMLElement);
        return `${style.outlineStyle} ${style.outlineWidth} ${style.outlineColor}`;
      });
    };
    let page = await withPrefs('{}');
    expect(await probe(page)).toBe('rise-in');
    expect(await focusRing(page)).toBe('solid 2px rgb(0, 129, 95)');
    page = await withPrefs('{"reduceMotion":true,"highContrast":true}');
    expect(await probe(page)).toBe('none');
    expect(await focusRing(page)).toBe('solid 3px rgb(0, 129, 95)');
  });

  it('high contrast changes lines and faint text, in light and in dark', async () => {
    const page = await withPrefs('{"highContrast":true}');
    const faint = () =>
      page.evaluate(() => getComputedStyle(document.querySelector('nav[aria-label="Main"] > div > div:first-child') as HTMLElement).color);
    const sidebarRule = () => page.evaluate(() => getComputedStyle(document.querySelector('aside') as HTMLElement).borderRightColor);
    expect(await faint()).toBe('rgb(87, 100, 93)');
    expect(await sidebarRule()).toBe('rgba(22, 33, 28, 0.3)');
    await page.getByRole('button', { name: /Go Dark/ }).click();
    expect(await faint()).toBe('rgb(147, 164, 155)');
    await page.evaluate(() => document.documentElement.classList.remove('contrast-high'));
    expect(await faint()).toBe('rgb(85, 102, 95)');
  });
});

describe('page entry', () => {
  it('?preview=pdf shows the preview page instead of the frame', async () => {
    await session.reset('/?preview=pdf');
    await session.page.waitForLoadState('load');
    expect(await session.page.locator('nav').count()).toBe(0);
    expect(await session.page.locator('aside').count()).toBe(0);
  });

  it('an address of the page without a file of its own still shows the frame', async () => {
    const page = await open('/receipts');
    expect(await currentView(page)).toBe('dashboard');
  });
});

describe('screenshots', () => {
  it('the frame in light and dark at 1240 × 800', async () => {
    mkdirSync(screenshotDir, { recursive: true });
    const page = await open();
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: join(screenshotDir, 'frame-light.png') });
    await page.getByRole('button', { name: /Go Dark/ }).click();
    await nav(page, 'Receipts').click();
    await page.mouse.move(700, 400);
    // Let the 150 ms colour transitions of the items settle.
    await page.waitForTimeout(400);
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: join(screenshotDir, 'frame-dark.png') });
    expect(await rootClasses(page)).toContain('dark');
  });
});
