// The receipts list in the built page against the real core: lines and
// badges, the totals, the debounced search, the filters, "Unpaid only", the
// empty states and the quick actions of a line.
import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import type { Receipt } from '../../src/commands';
import { receiptFixture } from '../../src/testing/receipts';
import { Session, sharePageSession, typeInPage } from './harness';
import { currentView, footer, fresh, ok, row, seed, sent, showList, stored } from './receiptsSupport';

let session: Session;
sharePageSession((opened) => (session = opened));

const lines = (page: Page) => page.locator('[data-receipt]').evaluateAll((rows) => rows.map((r) => r.getAttribute('data-receipt')));
const emptyState = (page: Page) => page.locator('.font-display', { hasText: /^No (unpaid )?receipts/ });
const listCalls = () => sent(session, 'list_receipts');
const unpaidOnly = (page: Page) => page.getByRole('button', { name: 'Unpaid only' });
/** The footer's count, its unpaid sum (when shown) and its total, joined by " | ". */
const footerText = (page: Page) =>
  footer(page).evaluate((el) => {
    const [left, right] = [...el.children] as HTMLElement[];
    const parts = [left.firstChild?.textContent ?? '', ...[...left.children].map((c) => c.textContent ?? ''), right.textContent ?? ''];
    return parts.join(' | ');
  });


/** Four receipts: two active paid, one active unpaid, one void unpaid. */
async function ledger(): Promise<{ page: Page; receipts: Receipt[] }> {
  const page = await fresh(session);
  const receipts = [
    await seed(session, { client_name: 'Meenakshi Raghavan', amount: 2500, date: '2026-10-05', service_description: 'GST Return filing fee' }),
    await seed(session, { client_name: 'Farhan Qureshi', amount: 1200.5, date: '2026-11-02', paid: false, service_description: 'ITR Filing — AY 2026-27' }),
    await seed(session, { client_name: 'Lakshmi Stores', amount: 15000, date: '2026-11-20', service_description: 'Audit support' }),
    await seed(session, { client_name: 'Kavya Menon', amount: 800, date: '2026-12-01', paid: false }),
  ];
  await ok(session, 'void_receipt', { id: receipts[3].id });
  await showList(page);
  return { page, receipts };
}

describe('lines and totals', () => {
  it('lists newest first with badges, counts void rows but sums only active ones, and shows the unpaid sum', async () => {
    const { page } = await ledger();
    expect(await lines(page)).toEqual(['RCP-0004', 'RCP-0003', 'RCP-0002', 'RCP-0001']);
    expect(await row(page, 'RCP-0004').innerText()).toMatch(/01-Dec-2026\s+RCP-0004\s+Kavya Menon[\s\S]*VOID\s+₹800/);
    expect(await row(page, 'RCP-0002').innerText()).toMatch(/UNPAID\s+₹1,200.5/);
    expect(await row(page, 'RCP-0003').innerText()).not.toMatch(/UNPAID|VOID/);
    // The void receipt is unpaid too, but only active receipts count as dues.
    expect(await footerText(page)).toBe('4 receipts | ₹1,200.5 unpaid | ₹18,700.5');
    // A void line offers neither "Mark paid" nor "Void"; an active unpaid one both.
    const titles = (n: string) => row(page, n).locator('button').evaluateAll((b) => b.map((x) => x.getAttribute('title')));
    expect(await titles('RCP-0004')).toEqual(['Print', 'Save PDF', 'Duplicate']);
    expect(await titles('RCP-0002')).toEqual(['Mark paid', 'Print', 'Save PDF', 'Duplicate', 'Void']);
    expect(await titles('RCP-0001')).toEqual(['Print', 'Save PDF', 'Duplicate', 'Void']);
  });

  it('stands every column title over its column, the action strip\'s too', async () => {
    const { page } = await ledger();
    const drawn = await page.locator('main').evaluate((main) => {
      const edges = (row: Element | undefined | null) =>
        [...(row?.children ?? [])].map((cell) => {
          const box = cell.getBoundingClientRect();
          return [Math.round(box.left), Math.round(box.right)];
        });
      const head = [...main.querySelectorAll('.ledger-row')].find((r) => r.textContent?.startsWith('Date'));
      return { titles: edges(head), cells: edges(main.querySelector('[data-receipt]')) };
    });
    expect(drawn.titles).toHaveLength(5);
    expect(drawn.titles).toEqual(drawn.cells);
  });

  it('"Unpaid only" keeps the active unpaid lines without asking the core again', async () => {
    const { page } = await ledger();
    const asked = listCalls().length;
    await unpaidOnly(page).click();
    expect(await unpaidOnly(page).getAttribute('aria-pressed')).toBe('true');
    expect(await lines(page)).toEqual(['RCP-0002']);
    expect(await footerText(page)).toBe('1 receipt unpaid | ₹1,200.5');
    await page.waitForTimeout(300);
    expect(listCalls().length).toBe(asked);

    await row(page, 'RCP-0002').hover();
    await row(page, 'RCP-0002').getByRole('button', { name: 'Mark paid' }).click();
    await page.getByText('RCP-0002 marked paid.').waitFor();
    await emptyState(page).waitFor();
    expect(await page.getByText('Everything on record is settled.').count()).toBe(1);
    expect(await emptyState(page).innerText()).toBe('No unpaid receipts');
    expect((await stored(session)).find((r) => r.receipt_number === 'RCP-0002')?.paid).toBe(true);
  });

  it('shows the first-receipt hint on an empty ledger, and the header with a zero footer before the first answer', async () => {
    const page = await fresh(session);
    // Hold the list's answer until the first state has been looked at.
    await page.evaluate(() => {
      const bridge = window.__QUORVI_BRIDGE__;
      if (!bridge) throw new Error('no bridge');
      const invoke = bridge.invoke.bind(bridge);
      let release: () => void = () => undefined;
      const held = new Promise<void>((done) => (release = done));
      (window as unknown as { releaseList: () => void }).releaseList = release;
      bridge.invoke = async (name, args) => {
        if (name === 'list_receipts') await held;
        return invoke(name, args);
      };
    });
    await page.locator('nav[aria-label="Main"] button', { hasText: 'Receipts' }).click();
    await footer(page).waitFor();
    expect(await page.locator('[role="button"][data-receipt]').count()).toBe(0);
    expect(await footerText(page)).toBe('0 receipts | ₹0');
    expect(await emptyState(page).count()).toBe(0);
    await page.evaluate(() => (window as unknown as { releaseList: () => void }).releaseList());
    await emptyState(page).waitFor();
    expect(await page.getByText('Create the first receipt to get started.').count()).toBe(1);
  });
});

/** What the main area shows of the list: the lines drawn, the first and last
 *  line inside the visible area, and whether the footer is on screen. */
const drawnList = (page: Page) =>
  page.locator('main').evaluate((main) => {
    const view = main.getBoundingClientRect();
    const inView = (el: Element) => {
      const box = el.getBoundingClientRect();
      return box.bottom > view.top && box.top < view.bottom;
    };
    const drawn = [...main.querySelectorAll('[data-receipt]')];
    const seen = drawn.filter(inView).map((el) => el.getAttribute('data-receipt'));
    const foot = main.querySelector('[data-testid="receipts-footer"]');
    return {
      drawn: drawn.length,
      first: seen[0] ?? null,
      last: seen[seen.length - 1] ?? null,
      footerInView: foot !== null && inView(foot),
      scrollHeight: main.scrollHeight,
      animated: drawn.filter((el) => getComputedStyle(el).animationName !== 'none').length,
    };
  });

/** Whether the element is drawn whole inside the main area's visible box. */
const inMainView = (element: Locator) =>
  element.evaluate((el) => {
    const view = el.closest('main')?.getBoundingClientRect();
    const box = el.getBoundingClientRect();
    return view !== undefined && box.height > 0 && box.top >= view.top && box.bottom <= view.bottom;
  });

describe('years of receipts', () => {
  it('draws only the lines in view of 50,000, while the scroll bar, End and Home cover them all and the totals count every one', async () => {
    const page = await fresh(session);
    // The core's answer stood in by the page itself: seeding 50,000 receipts
    // one command at a time would take longer than the whole test run.
    await page.evaluate((base) => {
      const bridge = window.__QUORVI_BRIDGE__;
      if (!bridge) throw new Error('no bridge');
      const invoke = bridge.invoke.bind(bridge);
      const rows = Array.from({ length: 50000 }, (_, i) => ({
        ...base, id: `r${i}`, receipt_number: `RCP-${String(50000 - i).padStart(5, '0')}`, client_name: `Client ${i % 900}`,
        status: i % 50 === 0 ? 'void' : 'active', paid: i % 10 !== 1,
      }));
      bridge.invoke = async (name, args) => (name === 'list_receipts' ? rows : invoke(name, args));
    }, receiptFixture({ amount: 100 }));
    const started = Date.now();
    await page.locator('nav[aria-label="Main"] button', { hasText: 'Receipts' }).click();
    await row(page, 'RCP-50000').waitFor();
    expect(Date.now() - started).toBeLessThan(5000);
    const top = await drawnList(page);
    expect(top.first).toBe('RCP-50000');
    expect(top.drawn).toBeLessThan(60);
    // The first lines rise in.
    expect(top.animated).toBeGreaterThan(0);
    // The scrolled area holds the room of every line, not of those drawn.
    expect(top.scrollHeight).toBeGreaterThan(50000 * 50);
    // 1,000 void receipts count as lines but not in the sums.
    expect(await footerText(page)).toBe('50000 receipts | ₹5,00,000 unpaid | ₹49,00,000');

    // End, from a line holding the focus: the list's true end and its footer.
    await row(page, 'RCP-50000').focus();
    await page.keyboard.press('End');
    await expect.poll(async () => (await drawnList(page)).footerInView).toBe(true);
    const end = await drawnList(page);
    expect(end.last).toBe('RCP-00001');
    expect(end.drawn).toBeLessThan(60);
    // Lines scrolled into view appear as they are, without the entry animation.
    await page.waitForTimeout(800);
    await page.locator('main').evaluate((m) => m.scrollTo(0, m.scrollHeight / 2));
    await expect.poll(async () => (await drawnList(page)).first).toMatch(/^RCP-2/);
    expect((await drawnList(page)).animated).toBe(0);

    await page.keyboard.press('Home');
    await expect.poll(async () => (await drawnList(page)).first).toBe('RCP-50000');

    await unpaidOnly(page).click();
    expect((await drawnList(page)).drawn).toBeLessThan(60);
    expect(await footerText(page)).toBe('5000 receipts unpaid | ₹5,00,000');
  });
});

describe('search and filters', () => {
  it('asks once, 150 ms after the last keystroke, and says what matched', async () => {
    const { page } = await ledger();
    const before = listCalls().length;
    await typeInPage(page, 'input[placeholder="Search by client, receipt number, or service…"]', 'farhan', 60);
    await expect.poll(() => lines(page)).toEqual(['RCP-0002']);
    await page.waitForTimeout(400);
    const searches = listCalls().slice(before);
    expect(searches.map((c) => c.args)).toEqual([{ query: { search: 'farhan' } }]);
    expect(await footerText(page)).toBe('1 receipt matching | ₹1,200.5 unpaid | ₹1,200.5');

    await page.getByPlaceholder('Search by client, receipt number, or service…').fill('no such client');
    await emptyState(page).waitFor();
    expect(await page.getByText('Try a different search or clear the filters.').count()).toBe(1);
  });

  it('filters by dates and amounts; a bound that is no number bounds nothing but still marks the filters active', async () => {
    const { page } = await ledger();
    const toggle = page.getByRole('button', { name: /^(Filters|Hide filters|Filters · active)$/ });
    expect(await toggle.innerText()).toBe('Filters');
    await toggle.click();
    expect(await toggle.innerText()).toBe('Hide filters');

    await page.getByLabel('From date').fill('01/11/2026');
    await page.getByLabel('To date').fill('30/11/2026');
    await expect.poll(() => lines(page)).toEqual(['RCP-0003', 'RCP-0002']);
    await page.getByPlaceholder('Min ₹').fill('2000');
    await expect.poll(() => lines(page)).toEqual(['RCP-0003']);
    expect(listCalls().at(-1)?.args).toEqual({ query: { date_from: '2026-11-01', date_to: '2026-11-30', amount_min: 2000 } });

    await page.getByPlaceholder('Min ₹').fill('abc');
    await expect.poll(() => listCalls().at(-1)?.args).toEqual({ query: { date_from: '2026-11-01', date_to: '2026-11-30', amount_min: null } });
    await expect.poll(() => lines(page)).toEqual(['RCP-0003', 'RCP-0002']);

    // Hiding the panel keeps the filters in force.
    await toggle.click();
    expect(await toggle.innerText()).toBe('Filters · active');
    expect(await lines(page)).toEqual(['RCP-0003', 'RCP-0002']);
    expect(await footerText(page)).toBe('2 receipts matching | ₹1,200.5 unpaid | ₹16,200.5');
  });
});

describe('line actions', () => {
  it('opens the detail by a click or by Enter on the focused line', async () => {
    const { page } = await ledger();
    await row(page, 'RCP-0003').click();
    await page.getByRole('heading', { name: 'RCP-0003' }).waitFor();
    expect(await currentView(page)).toBe('detail');
    await page.getByRole('button', { name: '← Back' }).click();
    await row(page, 'RCP-0001').waitFor();
    await row(page, 'RCP-0001').focus();
    await page.keyboard.press('Enter');
    await page.getByRole('heading', { name: 'RCP-0001' }).waitFor();
  });

  it('voids a line after a yes and does nothing after a no', async () => {
    const { page } = await ledger();
    session.platform.answer('plugin:dialog|message', 'No', 'Yes');
    const voidButton = row(page, 'RCP-0001').getByRole('button', { name: 'Void' });
    await row(page, 'RCP-0001').hover();
    await voidButton.click();
    await expect.poll(() => session.platform.calls.length).toBe(1);
    expect(sent(session, 'void_receipt')).toEqual([]);
    expect(await page.locator('main').getAttribute('data-view')).toBe('list');

    await row(page, 'RCP-0001').hover();
    await voidButton.click();
    await voidButton.waitFor({ state: 'detached' });
    expect(await row(page, 'RCP-0001').innerText()).toMatch(/VOID/);
    expect(await footerText(page)).toBe('4 receipts | ₹1,200.5 unpaid | ₹16,200.5');
    expect(session.platform.calls[1].args.message).toBe('Void RCP-0001? The receipt stays on record, marked VOID. This cannot be undone.');
  });

  it('duplicates a line into a repeat receipt', async () => {
    const { page } = await ledger();
    await row(page, 'RCP-0003').hover();
    await row(page, 'RCP-0003').getByRole('button', { name: 'Duplicate' }).click();
    await page.getByRole('heading', { name: 'Repeat receipt' }).waitFor();
    expect(await page.getByLabel('Client name').inputValue()).toBe('Lakshmi Stores');
    expect(await page.getByLabel('Amount (₹)').inputValue()).toBe('15000');
  });
});

describe('the place in a long list', () => {
  it('keeps the place across the reload after an action; a new search starts at the top', async () => {
    const page = await fresh(session);
    // Newest first, so RCP-0011 is the 350th line, far below the first screen.
    for (let i = 1; i <= 360; i += 1) {
      await seed(session, { client_name: `Client ${i}`, amount: 100 + i, paid: ![11, 12, 180].includes(i) });
    }
    await showList(page);
    const scrollTop = () => page.locator('main').evaluate((m) => m.scrollTop);
    const rowTop = (n: string) => row(page, n).evaluate((el) => el.getBoundingClientRect().top);
    await page.locator('main').evaluate((m) => m.scrollTo(0, m.scrollHeight));
    await row(page, 'RCP-0011').scrollIntoViewIfNeeded();
    const place = await scrollTop();
    const lineAt = await rowTop('RCP-0011');
    expect(place).toBeGreaterThan(0);

    // Clicked without the driver's own scrolling into view, which would
    // move the place this test watches.
    const asked = listCalls().length;
    await row(page, 'RCP-0011').getByRole('button', { name: 'Mark paid' }).dispatchEvent('click');
    await page.getByText('RCP-0011 marked paid.').waitFor();
    await expect.poll(() => listCalls().length).toBe(asked + 1);
    await expect.poll(() => row(page, 'RCP-0011').innerText()).not.toMatch(/UNPAID/);
    expect(Math.abs((await scrollTop()) - place)).toBeLessThanOrEqual(1);
    expect(Math.abs((await rowTop('RCP-0011')) - lineAt)).toBeLessThanOrEqual(1);

    session.platform.answer('plugin:dialog|message', 'Yes');
    await row(page, 'RCP-0012').getByRole('button', { name: 'Void' }).dispatchEvent('click');
    await expect.poll(() => row(page, 'RCP-0012').innerText()).toMatch(/VOID/);
    expect(Math.abs((await scrollTop()) - place)).toBeLessThanOrEqual(1);
    expect(Math.abs((await rowTop('RCP-0011')) - lineAt)).toBeLessThanOrEqual(1);

    // An action halfway down shows its result there, not after the last line.
    await page.locator('main').evaluate((m) => m.scrollTo(0, m.scrollHeight / 2));
    await row(page, 'RCP-0180').scrollIntoViewIfNeeded();
    await row(page, 'RCP-0180').getByRole('button', { name: 'Mark paid' }).dispatchEvent('click');
    await page.getByText('RCP-0180 marked paid.').waitFor();
    expect(await inMainView(page.getByText('RCP-0180 marked paid.'))).toBe(true);

    // A search typed after scrolling back up only as far as the field.
    await page.locator('main').evaluate((m) => m.scrollTo(0, 40));
    await page.getByPlaceholder('Search by client, receipt number, or service…').fill('Client');
    await expect.poll(() => listCalls().length).toBe(asked + 4);
    await expect.poll(scrollTop).toBe(0);
    expect((await drawnList(page)).first).toBe('RCP-0360');
  });
});
