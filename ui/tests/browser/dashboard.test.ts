import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { pinnedAt, showProgram, timezoneId } from './clock';
import { expectShot, Session, sharePageSession, shootScreen } from './harness';
import { currentView, ok, seed, sent, type SeedReceipt } from './receiptsSupport';

let session: Session;
sharePageSession((opened) => (session = opened), { timezoneId });

// A Tuesday: 15 December is 7 days away and 31 December 23.
const today = '2026-12-08T10:00:00';

async function dashboardWith(receipts: SeedReceipt[], at = today, storage: Record<string, string> = {}): Promise<Page> {
  await pinnedAt(session, at, storage);
  for (const receipt of receipts) await seed(session, receipt);
  await showProgram(session);
  await loaded(session.page);
  return session.page;
}

/** The stats have drawn (the month's amount is no longer a dash). */
async function loaded(page: Page): Promise<void> {
  await expect.poll(() => page.getByTestId('month-amount').innerText()).not.toBe('—');
}

const monthLine = (page: Page) => page.getByTestId('month-line').innerText();
const stat = async (page: Page, id: string) => (await page.locator(`[data-stat="${id}"]`).innerText()).split('\n');
const actionRows = (page: Page) => page.locator('[data-action-row]');
/** Each action row's title line and sub-line, as their text. */
const actionLines = (page: Page) =>
  actionRows(page).evaluateAll((rows) =>
    rows.map((r) => [r.querySelector('[data-title]')?.textContent ?? '', r.querySelector('[data-sub]')?.textContent ?? '']),
  );
const bell = (page: Page) => page.getByRole('button', { name: /actions needed$/ });

describe('month panel', () => {
  it.each<[string, SeedReceipt[], string]>([
    ['a rise', [{ client_name: 'A', amount: 40000, date: '2026-11-10' }, { client_name: 'B', amount: 50000, date: '2026-12-01' }], '▲ 25% vs last month (₹40T)'],
    ['a fall', [{ client_name: 'A', amount: 50000, date: '2026-11-10' }, { client_name: 'B', amount: 40000, date: '2026-12-01' }], '▼ 20% vs last month (₹50T)'],
    ['equal months', [{ client_name: 'A', amount: 40000, date: '2026-11-10' }, { client_name: 'B', amount: 40000, date: '2026-12-01' }], '▲ 0% vs last month (₹40T)'],
    ['a rise of 14.5 % rounds up', [{ client_name: 'A', amount: 200, date: '2026-11-10' }, { client_name: 'B', amount: 229, date: '2026-12-01' }], '▲ 15% vs last month (₹200)'],
    ['nothing last month', [{ client_name: 'A', amount: 1500, date: '2026-12-02' }], 'first collections this month'],
    ['only older receipts', [{ client_name: 'A', amount: 1500, date: '2026-09-02' }], '0 receipts this month'],
  ])('%s', async (_label, receipts, line) => {
    const page = await dashboardWith(receipts);
    expect(await monthLine(page)).toBe(line);
    expect(await page.getByText(/^Collected · /).innerText()).toBe('COLLECTED · DECEMBER 2026');
  });

  it('the big amount is this month\'s active total; a void receipt changes nothing', async () => {
    const page = await dashboardWith([
      { client_name: 'A', amount: 1250.5, date: '2026-12-01' },
      { client_name: 'B', amount: 150000, date: '2026-12-03' },
    ]);
    expect(await page.getByTestId('month-amount').innerText()).toBe('₹1,51,250.5');
    expect(await monthLine(page)).toBe('first collections this month');
  });
});

describe('stat cards', () => {
  it('twelve receipts, two void and three this month', async () => {
    await pinnedAt(session, today);
    const receipts: SeedReceipt[] = [];
    for (let i = 0; i < 9; i += 1) receipts.push({ client_name: `Old ${i}`, amount: 1000, date: '2026-05-10' });
    for (let i = 0; i < 3; i += 1) receipts.push({ client_name: `New ${i}`, amount: 2000, date: '2026-12-0' + String(i + 1) });
    const made = [];
    for (const r of receipts) made.push(await seed(session, r));
    for (const r of made.slice(0, 2)) await ok(session, 'void_receipt', { id: r.id });
    await showProgram(session);
    await loaded(session.page);
    const page = session.page;
    expect(await stat(page, 'receipts')).toEqual(['RECEIPTS', '10', '3 this month · 2 void']);
    expect(await stat(page, 'fy')).toEqual(['FY 2026-27', '₹13,000', 'since 1 April']);
    expect(await stat(page, 'all-time')).toEqual(['ALL-TIME', '₹13,000', 'total collected']);
    expect(await stat(page, 'average')).toEqual(['AVERAGE', '₹1,300', 'per receipt']);
  });

  it.each<[number[], string]>([
    [[2500, 2501], '₹2,501'],
    [[2500.49], '₹2,500'],
  ])('the average of %j shows %s', async (amounts, average) => {
    const page = await dashboardWith(amounts.map((amount, i) => ({ client_name: `C${i}`, amount, date: '2026-10-01' })));
    expect((await stat(page, 'average'))[1]).toBe(average);
  });

  it('the directory card counts people, organisations and places', async () => {
    await pinnedAt(session, today);
    const org = await ok<string>(session, 'save_org', { input: { id: null, name: 'Kaveri Mills', contact: '', notes: '' } });
    await ok(session, 'save_place', { input: { id: null, name: 'Mysuru', org_id: org, notes: '' } });
    await ok(session, 'save_client', { input: { id: null, name: 'Asha Rao', contact: '', pan: '', notes: '', org_id: org, place_id: null } });
    await ok(session, 'save_client', { input: { id: null, name: 'Ravi', contact: '', pan: '', notes: '', org_id: null, place_id: null } });
    await showProgram(session);
    await loaded(session.page);
    expect(await session.page.getByTestId('directory-counts').innerText()).toBe('People\n2\nOrganisations\n1\nPlaces\n1');
  });
});

describe('action needed', () => {
  it.each<[string, string | null, boolean, string | null]>([
    ['no backup with receipts on record', null, true, 'Never backed up'],
    ['a backup 13 days ago', '2026-11-25', true, null],
    ['a backup 14 days ago', '2026-11-24', true, 'No backup in 14 days'],
    ['no backup and an empty ledger', null, false, null],
  ])('%s', async (_label, lastBackup, withReceipt, title) => {
    await pinnedAt(session, today);
    if (withReceipt) await seed(session, { client_name: 'A', amount: 100, date: '2026-12-01' });
    if (lastBackup !== null) await ok(session, 'set_setting', { key: 'last_backup', value: lastBackup });
    await showProgram(session);
    const page = session.page;
    // The deadline rows show once the reminders are in.
    await expect.poll(() => actionRows(page).count()).toBeGreaterThan(0);
    const backupRow = actionRows(page).filter({ hasText: 'One file copy protects every receipt on record.' });
    if (title === null) {
      expect(await backupRow.count()).toBe(0);
    } else {
      expect(await backupRow.locator('[data-title]').textContent()).toBe(title);
      await backupRow.getByRole('button', { name: 'Backup now' }).click();
      expect(await currentView(page)).toBe('settings');
    }
  });

  const urgent = 'rgb(207, 61, 61)';
  const amber = 'rgb(180, 83, 9)';
  it.each<[string, Array<[string, string, string, string]>]>([
    ['7 December', [['Advance tax instalment (Q3)', '15-Dec-2026', '8d left', amber], ['Belated ITR last date', '31-Dec-2026', '24d left', amber]]],
    ['8 December', [['Advance tax instalment (Q3)', '15-Dec-2026', '7d left', urgent], ['Belated ITR last date', '31-Dec-2026', '23d left', amber]]],
    ['15 December', [['Advance tax instalment (Q3)', '15-Dec-2026', 'today', urgent], ['Belated ITR last date', '31-Dec-2026', '16d left', amber]]],
  ])('deadlines on %s', async (day, expected) => {
    const date = { '7 December': '2026-12-07', '8 December': '2026-12-08', '15 December': '2026-12-15' }[day];
    const page = await dashboardWith([], `${date}T10:00:00`);
    await expect.poll(() => actionRows(page).count()).toBe(2);
    const pills = await actionRows(page).locator('[data-pill]').evaluateAll((els) => els.map((el) => [el.textContent, getComputedStyle(el).color]));
    const lines = await actionLines(page);
    expect(lines.map((line, i) => [...line, ...pills[i]])).toEqual(expected);
    expect(await bell(page).getAttribute('aria-label')).toBe('2 actions needed');
    expect(await page.getByTestId('actions-badge').innerText()).toBe('2');
  });

  it('rows come in order: backup, unpaid, deadlines, due people; the count adds them up', async () => {
    await pinnedAt(session, today);
    await seed(session, { client_name: 'Meera Iyer', client_contact: '98450 12345', amount: 3000, date: '2026-08-01' });
    await seed(session, { client_name: 'Kiran', amount: 1500, date: '2026-09-20' });
    await seed(session, { client_name: 'Asha Rao', amount: 1200.5, date: '2026-12-02', paid: false });
    await seed(session, { client_name: 'Ravi', amount: 800, date: '2026-12-03', paid: false });
    await showProgram(session);
    const page = session.page;
    await expect.poll(() => actionRows(page).count()).toBe(6);
    expect(await actionLines(page)).toEqual([
      ['Never backed up', 'One file copy protects every receipt on record.'],
      ['2 unpaid receipts₹2,000.5 outstanding', 'Dues to collect — mark each paid once the money arrives.'],
      ['Advance tax instalment (Q3)', '15-Dec-2026'],
      ['Belated ITR last date', '31-Dec-2026'],
      ['Meera Iyerdue for follow-up', 'last billed 01-Aug-2026 · 129 days ago'],
      ['Kirandue for follow-up', 'last billed 20-Sept-2026 · 79 days ago'],
    ]);
    expect(await bell(page).getAttribute('aria-label')).toBe('6 actions needed');

    // "Bill" starts a receipt for that person, contact included.
    await actionRows(page).filter({ hasText: 'Meera Iyer' }).getByRole('button', { name: 'Bill' }).click();
    expect(await currentView(page)).toBe('new');
    expect(await page.getByLabel('Client name').inputValue()).toBe('Meera Iyer');
    expect(await page.getByPlaceholder('Phone or email').inputValue()).toBe('98450 12345');
  });

  it('"Review" opens the receipts list; no card at all when nothing is needed', async () => {
    const page = await dashboardWith([{ client_name: 'A', amount: 100, date: '2026-12-01', paid: false }]);
    await actionRows(page).filter({ hasText: 'unpaid receipt' }).getByRole('button', { name: 'Review' }).click();
    expect(await currentView(page)).toBe('list');

    // 20 March: no deadline within 45 days; a fresh backup; every receipt paid.
    await pinnedAt(session, '2026-03-20T10:00:00');
    await seed(session, { client_name: 'A', amount: 100, date: '2026-03-01' });
    await ok(session, 'set_setting', { key: 'last_backup', value: '2026-03-19' });
    await showProgram(session);
    await loaded(page);
    // The core answers in the order asked, so the reminders are in once the receipts are.
    await page.locator('[data-recent]').waitFor();
    expect(await page.getByTestId('action-needed').count()).toBe(0);
    expect(await bell(page).getAttribute('aria-label')).toBe('0 actions needed');
    expect(await page.getByTestId('actions-badge').count()).toBe(0);
  });

  it('the bell scrolls the card into the middle of the view', async () => {
    const receipts: SeedReceipt[] = [];
    for (let i = 0; i < 6; i += 1) receipts.push({ client_name: `Person ${i}`, amount: 100, date: '2026-08-0' + String(i + 1), paid: i > 3 });
    const page = await dashboardWith(receipts);
    await expect.poll(() => actionRows(page).count()).toBe(2 + 1 + 1 + 6);
    await page.locator('main').evaluate((main) => main.scrollTo(0, main.scrollHeight));
    await bell(page).click();
    const middle = () =>
      page.getByTestId('action-needed').evaluate((card) => {
        const box = card.getBoundingClientRect();
        return Math.round(box.top + box.height / 2 - innerHeight / 2);
      });
    // Scrolled smoothly, so it takes a moment; within a pixel or two of the middle.
    await expect.poll(async () => Math.abs(await middle())).toBeLessThan(3);
  });
});

describe('last 6 months', () => {
  it('0, 0, 100, 0, 0, 100000 draw a 5 % bar, a full bar and nothing else', async () => {
    const page = await dashboardWith([
      { client_name: 'A', amount: 100, date: '2026-09-10' },
      { client_name: 'B', amount: 60000, date: '2026-12-01' },
      { client_name: 'C', amount: 40000, date: '2026-12-02' },
    ]);
    const columns = page.getByTestId('month-bars').locator('[data-month]');
    const drawn = await columns.evaluateAll((cols) =>
      cols.map((col) => {
        const bar = col.querySelector('[data-bar]') as HTMLElement | null;
        return [col.getAttribute('data-month'), col.getAttribute('title'), bar ? bar.style.height : null, col.textContent];
      }),
    );
    expect(drawn).toEqual([
      ['2026-07', 'Jul: ₹0 · 0 receipts', null, ''],
      ['2026-08', 'Aug: ₹0 · 0 receipts', null, ''],
      ['2026-09', 'Sept: ₹100 · 1 receipt', '5%', '₹100'],
      ['2026-10', 'Oct: ₹0 · 0 receipts', null, ''],
      ['2026-11', 'Nov: ₹0 · 0 receipts', null, ''],
      ['2026-12', 'Dec: ₹1,00,000 · 2 receipts', '100%', '₹1L'],
    ]);
    // The 5 % bar is 5 % of the 9rem area; the current month stands out.
    const heights = await columns.evaluateAll((cols) => cols.map((c) => (c.querySelector('[data-bar]') as HTMLElement | null)?.getBoundingClientRect().height ?? 0));
    const area = await page.getByTestId('month-bars').evaluate((el) => el.clientHeight - 1);
    expect(Math.round(heights[2])).toBe(Math.round(area * 0.05));
    const colours = await columns.evaluateAll((cols) =>
      cols.filter((c) => c.querySelector('[data-bar]')).map((c) => getComputedStyle(c.querySelector('[data-bar]') as HTMLElement).backgroundColor),
    );
    expect(colours[1]).toBe('rgb(0, 111, 87)');
    expect(colours[0]).not.toBe(colours[1]);
  });
});

/** Waits until the page has laid out and painted twice after a change of size. */
const settled = (page: Page) => page.evaluate(() => new Promise<void>((done) => requestAnimationFrame(() => requestAnimationFrame(() => done()))));

describe('what the bars draw', () => {
  it('heights in proportion to the amounts, at least 5 %, each label above its bar and outside the bar area', async () => {
    const page = await dashboardWith([
      { client_name: 'A', amount: 100, date: '2026-08-10' },
      { client_name: 'B', amount: 45000, date: '2026-09-10' },
      { client_name: 'C', amount: 90000, date: '2026-11-10' },
      { client_name: 'D', amount: 100000, date: '2026-12-01' },
    ]);
    const drawn = await page.getByTestId('month-bars').evaluate((area) => {
      const box = area.getBoundingClientRect();
      const style = getComputedStyle(area);
      const top = box.top + parseFloat(style.borderTopWidth) + parseFloat(style.paddingTop);
      const bottom = box.bottom - parseFloat(style.borderBottomWidth) - parseFloat(style.paddingBottom);
      let card = area.parentElement as HTMLElement;
      while (!card.querySelector('h2')) card = card.parentElement as HTMLElement;
      // The row of the title and the legend.
      const heading = (card.querySelector('h2') as HTMLElement).parentElement as HTMLElement;
      return {
        top,
        bottom,
        headingBottom: heading.getBoundingClientRect().bottom,
        bars: [...area.querySelectorAll('[data-month]')].map((col) => {
          const bar = col.querySelector('[data-bar]');
          const label = col.querySelector('span');
          return {
            month: col.getAttribute('data-month'),
            bar: bar ? (({ top, bottom, height }) => ({ top, bottom, height }))(bar.getBoundingClientRect()) : null,
            label: label ? (({ top, bottom }) => ({ top, bottom }))(label.getBoundingClientRect()) : null,
          };
        }),
      };
    });
    const height = drawn.bottom - drawn.top;
    // 9rem less the dashed base line and the 1 px between it and the bars.
    expect(height).toBeCloseTo(142, 0);
    const expected: Record<string, number> = { '2026-08': 0.05, '2026-09': 0.45, '2026-11': 0.9, '2026-12': 1 };
    for (const { month, bar, label } of drawn.bars) {
      const share = expected[month ?? ''];
      if (share === undefined) {
        expect(bar).toBeNull();
        continue;
      }
      expect(bar, month ?? '').not.toBeNull();
      expect(label, month ?? '').not.toBeNull();
      if (bar === null || label === null) continue;
      expect(Math.abs(bar.height - share * height), `${month} bar ${bar.height} of ${height}`).toBeLessThan(0.75);
      expect(Math.abs(bar.bottom - drawn.bottom), `${month} stands on the base`).toBeLessThan(0.75);
      // The label is 0.375rem above its bar, clear of the title row.
      expect(Math.abs(bar.top - label.bottom - 6), `${month} label gap`).toBeLessThan(1);
      expect(label.top, `${month} label below the title row`).toBeGreaterThanOrEqual(drawn.headingBottom);
    }
    const full = drawn.bars.find((b) => b.month === '2026-12')?.label;
    expect(full?.bottom ?? Infinity).toBeLessThanOrEqual(drawn.top);
  });
});

describe('what the stat cards draw', () => {
  // Twelve receipts, two void and three this month, with large sums.
  async function bigLedger(storage: Record<string, string> = {}): Promise<Page> {
    await pinnedAt(session, today, storage);
    const made = [];
    for (let i = 0; i < 9; i += 1) made.push(await seed(session, { client_name: `Old ${i}`, amount: 1763999.5, date: '2026-05-10' }));
    for (let i = 0; i < 3; i += 1) made.push(await seed(session, { client_name: `New ${i}`, amount: 2000, date: `2026-12-0${i + 1}` }));
    for (const r of made.slice(0, 2)) await ok(session, 'void_receipt', { id: r.id });
    await showProgram(session);
    await loaded(session.page);
    return session.page;
  }

  interface DrawnText { text: string; size: number; cut: boolean; outside: boolean; dims: number[] }
  const drawnCards = (page: Page) =>
    page.locator('[data-stat]').evaluateAll((cards) =>
      cards.map((card) => {
        const box = card.getBoundingClientRect();
        const part = (name: string): DrawnText => {
          const el = card.querySelector(`[data-stat-${name}]`) as HTMLElement;
          const r = el.getBoundingClientRect();
          return {
            text: el.textContent ?? '',
            size: parseFloat(getComputedStyle(el).fontSize),
            // Wider than its box, or clipped to a box lower than its lines.
            cut: el.scrollWidth > el.clientWidth || (getComputedStyle(el).overflowY !== 'visible' && el.scrollHeight > el.clientHeight + 1),
            dims: [el.scrollWidth, el.clientWidth, el.scrollHeight, el.clientHeight],
            outside: r.left < box.left || r.right > box.right || r.bottom > box.bottom,
          };
        };
        return { id: card.getAttribute('data-stat'), top: Math.round(box.top), label: part('label'), value: part('value'), caption: part('caption') };
      }),
    );

  it('at 1240 × 800 the "Receipts" caption reads whole', async () => {
    const page = await bigLedger();
    const receipts = (await drawnCards(page)).find((c) => c.id === 'receipts');
    expect(receipts?.caption.text).toBe('3 this month · 2 void');
    expect(receipts?.caption.cut).toBe(false);
    expect(receipts?.caption.outside).toBe(false);
  });

  it.each(['default', 'xl'])('values at 14 px or more, labels at 10 px, nothing cut, at every size from 980 × 640 up, text size %s', async (fontScale) => {
    const page = await bigLedger({ prefs: JSON.stringify({ fontScale, reduceMotion: false, highContrast: false }) });
    const sizes: Array<[number, number]> = [[980, 640], [1024, 700], [1100, 720], [1180, 760], [1240, 800], [1280, 800], [1366, 768], [1440, 900], [1520, 900], [1600, 900], [1920, 1080], [2560, 1440]];
    const layout: string[] = [];
    try {
      for (const [width, height] of sizes) {
        await page.setViewportSize({ width, height });
        await settled(page);
        // A figure is fitted by a resize observer, which a busy browser runs
        // some frames after the new size is laid out: give it two seconds
        // before judging what is drawn, so only a figure never fitted fails.
        let cards = await drawnCards(page);
        for (let waited = 0; waited < 2000 && cards.some((c) => c.value.cut); waited += 100) {
          await page.waitForTimeout(100);
          cards = await drawnCards(page);
        }
        const perRow = cards.filter((c) => c.top === cards[0].top).length;
        layout.push(`${fontScale} ${width}×${height}: ${perRow} per row, values ${cards.map((c) => c.value.size).join('/')} px`);
        expect([1, 2, 4], `${width}: ${perRow} per row`).toContain(perRow);
        for (const card of cards) {
          const at = `${width}×${height} ${card.id}`;
          expect(card.value.size, `${at} value size`).toBeGreaterThanOrEqual(14);
          expect(card.label.size, `${at} label size`).toBe(10);
          for (const part of ['label', 'value', 'caption'] as const) {
            expect(card[part].cut, `${at} ${part} "${card[part].text}" cut ${card[part].dims.join(' ')}`).toBe(false);
            expect(card[part].outside, `${at} ${part} "${card[part].text}" outside its card`).toBe(false);
          }
        }
      }
    } finally {
      console.log(layout.join('\n'));
      await page.setViewportSize({ width: 1240, height: 800 });
    }
  });
});

describe('what "Action needed" draws', () => {
  it('every row, the last one included, has its rule', async () => {
    const page = await dashboardWith([{ client_name: 'A', amount: 100, date: '2026-12-01', paid: false }]);
    await expect.poll(() => actionRows(page).count()).toBe(4);
    const card = await page.getByTestId('action-needed').evaluate((el) => el.getBoundingClientRect().bottom);
    const rules = await actionRows(page).evaluateAll((rows) =>
      rows.map((r) => {
        const style = getComputedStyle(r);
        return [style.borderBottomWidth, style.borderBottomStyle, r.getBoundingClientRect().bottom];
      }),
    );
    for (const [width, style, bottom] of rules) {
      expect([width, style]).toEqual(['1px', 'solid']);
      // Drawn inside the clipped card, above its own 1 px border.
      expect(card - Number(bottom)).toBeGreaterThanOrEqual(1);
    }
  });
});

describe('recent receipts', () => {
  it('the five newest, void included, each opening its detail', async () => {
    await pinnedAt(session, today);
    const made = [];
    for (let i = 1; i <= 7; i += 1) made.push(await seed(session, { client_name: `Client ${i}`, amount: i * 100, date: '2026-09-0' + String(i) }));
    await ok(session, 'void_receipt', { id: made[6].id });
    await showProgram(session);
    const page = session.page;
    const rows = page.locator('[data-recent]');
    await expect.poll(() => rows.count()).toBe(5);
    expect(await rows.evaluateAll((els) => els.map((e) => e.getAttribute('data-recent')))).toEqual(made.slice(2).reverse().map((r) => r.receipt_number));
    expect((await rows.first().innerText()).split('\n')).toEqual(['07', 'Sept 2026', made[6].receipt_number, 'Client 7', 'GST Return filing fee', '₹700']);
    expect(await rows.first().locator('.line-through').count()).toBe(2);
    await rows.nth(1).click();
    expect(await currentView(page)).toBe('detail');
    expect(await page.getByRole('heading', { name: made[5].receipt_number }).count()).toBe(1);
  });

  it('an empty ledger shows its empty state', async () => {
    const page = await dashboardWith([]);
    await expect.poll(() => page.getByText('The ledger is empty').count()).toBe(1);
    expect(await page.getByText('Create the first receipt to get started.').count()).toBe(1);
  });

  it.each<[string, (page: Page, number: string) => Promise<void>]>([
    ['a click', (page, number) => page.getByRole('button', { name: `Mark ${number} paid`, exact: true }).click()],
    ['the Enter key', async (page, number) => {
      await page.getByRole('button', { name: `Mark ${number} paid`, exact: true }).focus();
      await page.keyboard.press('Enter');
    }],
  ])('mark paid by %s stays on the dashboard and updates the unpaid row', async (_label, press) => {
    await pinnedAt(session, today);
    const first = await seed(session, { client_name: 'Asha Rao', amount: 1200, date: '2026-12-01', paid: false });
    const second = await seed(session, { client_name: 'Ravi', amount: 800, date: '2026-12-02', paid: false });
    await seed(session, { client_name: 'Kiran', amount: 500, date: '2026-12-03' });
    await showProgram(session);
    const page = session.page;
    const unpaidRow = actionRows(page).filter({ hasText: 'outstanding' }).locator('[data-title]');
    await expect.poll(() => unpaidRow.textContent()).toBe('2 unpaid receipts₹2,000 outstanding');
    // A paid receipt has no button, only the chevron.
    expect(await page.locator('[data-recent] button').count()).toBe(2);

    await press(page, second.receipt_number);
    await expect.poll(() => unpaidRow.textContent()).toBe('1 unpaid receipt₹1,200 outstanding');
    expect(await currentView(page)).toBe('dashboard');
    const row = page.locator(`[data-recent="${second.receipt_number}"]`);
    expect(await row.getByText('Unpaid').count()).toBe(0);
    expect(await row.getByRole('button').count()).toBe(0);
    expect(await page.locator(`[data-recent="${first.receipt_number}"]`).getByText('Unpaid').count()).toBe(1);
    expect((await ok<Array<{ id: string; paid: boolean }>>(session, 'list_receipts', { query: {} })).find((r) => r.id === second.id)?.paid).toBe(true);
    // Only the receipt load runs again.
    expect(sent(session, 'list_receipts').length).toBe(2);
    expect(sent(session, 'get_stats').length).toBe(1);
    expect(sent(session, 'get_reminders').length).toBe(1);
  });

  it('a failed mark paid changes nothing on screen and goes to the console', async () => {
    await pinnedAt(session, today);
    const r = await seed(session, { client_name: 'Asha Rao', amount: 1200, date: '2026-12-01', paid: false });
    await showProgram(session);
    const page = session.page;
    await page.getByRole('button', { name: `Mark ${r.receipt_number} paid`, exact: true }).waitFor();
    session.failing.set('set_receipt_paid', 'Receipt not found');
    await page.getByRole('button', { name: `Mark ${r.receipt_number} paid`, exact: true }).click();
    await expect.poll(() => session.consoleErrors.some((e) => e.includes('Receipt not found'))).toBe(true);
    expect(await page.getByRole('button', { name: `Mark ${r.receipt_number} paid`, exact: true }).count()).toBe(1);
    expect(sent(session, 'list_receipts').length).toBe(1);
  });
});

describe('greeting', () => {
  it.each<[string, string, string | null, string, string]>([
    ['morning, default profile', '2026-12-08T09:00:00', null, 'Good morning, Nalvern 👋', 'N'],
    ['afternoon at noon', '2026-12-08T12:00:00', 'asha rao & co', 'Good afternoon, asha 👋', 'A'],
    ['evening at five', '2026-12-08T17:00:00', 'Mehta Associates', 'Good evening, Mehta 👋', 'M'],
    ['a name starting with a space', '2026-12-08T16:59:00', ' Mehta Associates', 'Good afternoon 👋', 'Q'],
  ])('%s', async (_label, at, name, heading, letter) => {
    await pinnedAt(session, at);
    if (name !== null) await ok(session, 'set_setting', { key: 'business_profile', value: JSON.stringify({ name }) });
    await showProgram(session);
    const page = session.page;
    await expect.poll(() => page.getByRole('heading', { level: 1 }).innerText()).toBe(heading);
    expect(await page.getByTestId('avatar').innerText()).toBe(letter);
  });
});

describe('report download', () => {
  let folder: string;
  const download = (page: Page) => page.getByRole('button', { name: 'Download Report' });
  const dialogCalls = () => session.platform.calls.filter((c) => c.name === 'plugin:dialog|save');

  it('offers a name dated in UTC, saves the workbook and clears the message after 4 s', async () => {
    // 03:00 on 15 August in India is still 14 August in UTC.
    const page = await dashboardWith([{ client_name: 'Asha Rao', amount: 1500, date: '2026-08-10' }], '2026-08-15T03:00:00');
    folder = mkdtempSync(join(tmpdir(), 'quorvi-report-'));
    const target = join(folder, 'report.xlsx');
    session.platform.answer('plugin:dialog|save', target);
    const before = await monthLine(page);
    await download(page).click();
    await expect.poll(() => monthLine(page)).toBe('Report saved.');
    const shownAt = Date.now();
    expect(dialogCalls().map((c) => c.args.options)).toEqual([
      { title: 'Save collection report', defaultPath: 'Quorvi-report-2026-08-14.xlsx', filters: [{ name: 'Excel workbook', extensions: ['xlsx'] }] },
    ]);
    expect(sent(session, 'export_xlsx').map((c) => c.args)).toEqual([{ path: target }]);
    expect(existsSync(target)).toBe(true);
    await expect.poll(() => monthLine(page), { timeout: 8000 }).toBe(before);
    expect(Date.now() - shownAt).toBeGreaterThan(3000);
    rmSync(folder, { recursive: true, force: true });
  });

  it('a cancelled dialog ends there; a failed export says so without the error', async () => {
    const page = await dashboardWith([], '2026-08-15T10:00:00');
    await download(page).click();
    await expect.poll(() => dialogCalls().length).toBe(1);
    expect(await monthLine(page)).toBe('0 receipts this month');
    expect(sent(session, 'export_xlsx')).toEqual([]);

    session.platform.answer('plugin:dialog|save', '/no/such/folder/report.xlsx');
    await download(page).click();
    await expect.poll(() => monthLine(page)).toBe('Could not save the report.');
  });

  it('two downloads in a row share the line: the first timer clears the second message', async () => {
    const page = await dashboardWith([], '2026-08-15T10:00:00');
    folder = mkdtempSync(join(tmpdir(), 'quorvi-report-'));
    session.platform.answer('plugin:dialog|save', join(folder, 'first.xlsx'), '/no/such/folder/second.xlsx');
    await download(page).click();
    await expect.poll(() => monthLine(page)).toBe('Report saved.');
    const firstAt = Date.now();
    await page.waitForTimeout(1500);
    await download(page).click();
    await expect.poll(() => monthLine(page)).toBe('Could not save the report.');
    await expect.poll(() => monthLine(page), { timeout: 8000 }).toBe('0 receipts this month');
    // Cleared by the first timer, about 4 s after the first message, well
    // before the second message's own 4 s were up.
    const cleared = Date.now() - firstAt;
    expect(cleared).toBeGreaterThan(3000);
    expect(cleared).toBeLessThan(5300);
    rmSync(folder, { recursive: true, force: true });
  });
});

describe('loads', () => {
  it.each<[string, (page: Page) => Promise<void>]>([
    ['get_stats', async (page) => {
      await expect.poll(() => page.locator('[data-recent]').count()).toBe(1);
      expect(await page.getByTestId('month-amount').innerText()).toBe('—');
      expect((await stat(page, 'fy')).slice(0, 2)).toEqual(['THIS FY', '—']);
      // No count of receipts under a failed load: a zero reads as an empty ledger.
      expect(await stat(page, 'receipts')).toEqual(['RECEIPTS', '—', '—']);
      expect(await page.getByTestId('month-bars').locator('[data-month]').count()).toBe(0);
      expect(await page.getByTestId('directory-counts').innerText()).toBe('People\n—\nOrganisations\n—\nPlaces\n—');
      // Its text stands where the month's line would be.
      expect(await page.locator('section[aria-label="This month"]').getByRole('alert').innerText()).toBe('database is locked');
      expect(await page.getByTestId('month-line').count()).toBe(0);
    }],
    ['get_reminders', async (page) => {
      await loaded(page);
      await expect.poll(() => page.locator('[data-recent]').count()).toBe(1);
      // Only the unpaid row: no backup row, no deadlines.
      expect(await actionRows(page).allInnerTexts()).toHaveLength(1);
      expect(await page.getByRole('alert').count()).toBe(0);
    }],
    ['list_receipts', async (page) => {
      await loaded(page);
      await expect.poll(() => actionRows(page).count()).toBe(3);
      // Its text, not an empty ledger, where the newest receipts would be.
      expect(await page.getByText('The ledger is empty').count()).toBe(0);
      expect(await page.getByRole('alert').allInnerTexts()).toEqual(['database is locked']);
    }],
  ])('a failed %s leaves its part empty and goes to the console; the stats and the receipts say why in their place', async (command, check) => {
    await pinnedAt(session, today);
    await seed(session, { client_name: 'Asha Rao', amount: 1200, date: '2026-12-01', paid: false });
    session.failing.set(command, 'database is locked');
    await showProgram(session);
    await check(session.page);
    expect(session.consoleErrors.some((e) => e.includes('database is locked'))).toBe(true);
  });

  it('the four loads go out at once, on every visit', async () => {
    const page = await dashboardWith([]);
    // The ledger's check follows once the screen is drawn, after the loads.
    await expect.poll(() => sent(session, 'check_ledger').length).toBe(1);
    const names = session.commands.map((c) => c.name);
    expect(names.slice(0, 4).sort()).toEqual(['get_reminders', 'get_setting', 'get_stats', 'list_receipts']);
    expect(names.slice(4)).toEqual(['check_ledger']);
    expect(sent(session, 'list_receipts')[0].args).toEqual({ query: {} });
    await page.locator('nav[aria-label="Main"] button', { hasText: 'Analytics' }).click();
    await page.locator('nav[aria-label="Main"] button', { hasText: 'Dashboard' }).click();
    await expect.poll(() => sent(session, 'get_stats').length).toBe(2);
  });
});

describe('frame callbacks', () => {
  it.each<[string, (page: Page) => Promise<void>, string]>([
    ['New Receipt', (page) => page.locator('main').getByRole('button', { name: 'New Receipt' }).click(), 'new'],
    ['View all receipts', (page) => page.getByRole('button', { name: 'View all receipts' }).click(), 'list'],
    ['View directory', (page) => page.getByRole('button', { name: 'View directory' }).click(), 'directory'],
  ])('%s', async (_label, act, view) => {
    const page = await dashboardWith([]);
    if (view === 'new') expect(await page.locator('main').getByRole('button', { name: 'New Receipt' }).getAttribute('title')).toBe('Ctrl+N');
    await act(page);
    expect(await currentView(page)).toBe(view);
  });
});

describe('screenshots', () => {
  it('the dashboard in light and dark, with data and empty, at 1240 × 800 and 980 × 640', async () => {
    let page = await dashboardWith([]);
    await expect.poll(() => actionRows(page).count()).toBe(2);
    await expectShot(page, await shootScreen(page, 'dashboard-empty-light'), 'light');
    await page.getByRole('button', { name: /Go Dark/ }).click();
    await expectShot(page, await shootScreen(page, 'dashboard-empty-dark'), 'dark');

    await pinnedAt(session, today);
    await ok(session, 'save_org', { input: { id: null, name: 'Kaveri Mills', contact: '', notes: '' } });
    const data: SeedReceipt[] = [
      { client_name: 'Meera Iyer', client_contact: '98450 12345', amount: 3000, date: '2026-08-01', service_description: 'ITR Filing — AY 2026-27' },
      { client_name: 'Kaveri Mills', amount: 18000, date: '2026-07-14', payment_mode: 'Bank Transfer' },
      { client_name: 'Anitha Krishnan', amount: 12500, date: '2026-09-18', payment_mode: 'UPI' },
      { client_name: 'Ravi Shankar', amount: 9200, date: '2026-10-05' },
      { client_name: 'Sunil Traders', amount: 26500, date: '2026-11-12', payment_mode: 'Bank Transfer' },
      { client_name: 'Asha Rao', amount: 4500, date: '2026-12-01', payment_mode: 'UPI', paid: false },
      { client_name: 'Deepa Nair', amount: 15000, date: '2026-12-03', service_description: 'GST Registration fee' },
      { client_name: 'Gowda & Sons', amount: 11800, date: '2026-12-05', payment_mode: 'UPI', paid: false },
    ];
    for (const r of data) await seed(session, r);
    await showProgram(session);
    page = session.page;
    await loaded(page);
    await expect.poll(() => page.locator('[data-recent]').count()).toBe(5);
    await expectShot(page, await shootScreen(page, 'dashboard-light'), 'light');
    await page.getByRole('button', { name: /Go Dark/ }).click();
    await expectShot(page, await shootScreen(page, 'dashboard-dark'), 'dark');
    await page.locator('main').evaluate((main) => main.scrollTo(0, main.scrollHeight));
    await expectShot(page, await shootScreen(page, 'dashboard-dark-bottom'), 'dark');

    // The smallest window the program opens to.
    await page.setViewportSize({ width: 980, height: 640 });
    try {
      await page.locator('main').evaluate((main) => main.scrollTo(0, 0));
      await expectShot(page, await shootScreen(page, 'dashboard-980-dark'), 'dark');
      await page.locator('main').evaluate((main) => main.scrollTo(0, main.scrollHeight));
      await expectShot(page, await shootScreen(page, 'dashboard-980-dark-bottom'), 'dark');
      await page.getByRole('button', { name: /Go Light/ }).click();
      await page.locator('main').evaluate((main) => main.scrollTo(0, 0));
      await expectShot(page, await shootScreen(page, 'dashboard-980-light'), 'light');
      await page.locator('main').evaluate((main) => main.scrollTo(0, main.scrollHeight));
      await expectShot(page, await shootScreen(page, 'dashboard-980-light-bottom'), 'light');
    } finally {
      await page.setViewportSize({ width: 1240, height: 800 });
    }
  });
});
