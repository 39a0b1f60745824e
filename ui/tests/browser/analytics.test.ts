import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { pinnedAt, showProgram, timezoneId } from './clock';
import { expectShot, Session, sharePageSession, shootScreen } from './harness';
import { nav, ok, seed, type SeedReceipt } from './receiptsSupport';

let session: Session;
sharePageSession((opened) => (session = opened), { timezoneId });

// FY 2026-27 runs from April to this December.
const today = '2026-12-08T10:00:00';

async function analyticsWith(receipts: SeedReceipt[], before?: () => Promise<void>): Promise<Page> {
  await pinnedAt(session, today);
  for (const receipt of receipts) await seed(session, receipt);
  await before?.();
  await showProgram(session);
  await nav(session.page, 'Analytics').click();
  await session.page.getByRole('heading', { name: 'Analytics' }).waitFor();
  return session.page;
}

const text = (page: Page, id: string) => page.getByTestId(id).innerText();

/** Each row of a list as the texts of its innermost elements. */
const rowTexts = (page: Page, id: string) =>
  page.getByTestId(id).locator(':scope > div').evaluateAll((rows) =>
    rows.map((row) => [...row.querySelectorAll('*')].filter((el) => el.childElementCount === 0 && el.textContent !== '').map((el) => el.textContent)),
  );

describe('header and empty year', () => {
  it('a year without receipts shows its total as ₹0 and only the empty state', async () => {
    const page = await analyticsWith([{ client_name: 'Last year', amount: 900, date: '2026-03-31' }]);
    expect(await page.locator('main h1 + p').innerText()).toBe('FY 2026-27 · since 1 April');
    expect(await text(page, 'fy-amount')).toBe('₹0');
    expect(await text(page, 'fy-count')).toBe('0 receipts this FY');
    expect(await page.getByText('Nothing this financial year yet').count()).toBe(1);
    expect(await page.getByText('Analytics fill in as receipts are created.').count()).toBe(1);
    expect(await page.locator('main h2').count()).toBe(0);
  });

  it('one receipt reads "1 receipt this FY"', async () => {
    const page = await analyticsWith([{ client_name: 'Asha Rao', amount: 1250.5, date: '2026-04-01' }]);
    expect(await text(page, 'fy-amount')).toBe('₹1,250.5');
    expect(await text(page, 'fy-count')).toBe('1 receipt this FY');
    expect(await page.locator('main h2').allInnerTexts()).toEqual(['MONTH BY MONTH', 'HOW MONEY COMES IN', 'TOP ORGANISATIONS', 'TOP CLIENTS · FY 2026-27']);
  });

  it('draws nothing until the answer comes; a failed load shows only its heading and the core\'s text', async () => {
    await pinnedAt(session, today);
    await showProgram(session);
    session.failing.set('get_analytics', 'disk I/O error');
    await nav(session.page, 'Analytics').click();
    await expect.poll(() => session.consoleErrors.some((e) => e.includes('disk I/O error'))).toBe(true);
    await expect.poll(() => session.page.locator('main').innerText()).toBe('Analytics\n\ndisk I/O error');
    expect(await session.page.getByRole('alert').innerText()).toBe('disk I/O error');
  });
});

describe('month by month', () => {
  it('50, 0 and 100000 draw a 6 % bar with its label, a dashed line and a full bar', async () => {
    const page = await analyticsWith([
      { client_name: 'A', amount: 50, date: '2026-04-03' },
      { client_name: 'B', amount: 100000, date: '2026-06-20' },
    ]);
    const columns = await page.getByTestId('fy-bars').locator('[data-month]').evaluateAll((cols) =>
      cols.map((col) => {
        const bar = col.querySelector('[data-bar]') as HTMLElement | null;
        return [col.getAttribute('data-month'), col.getAttribute('title'), bar ? bar.style.height : col.querySelector('[data-flat]') ? 'flat' : 'none', (col as HTMLElement).innerText.replace(/\n/g, ' ')];
      }),
    );
    expect(columns.slice(0, 3)).toEqual([
      ['2026-04', 'Apr: ₹50 · 1 receipt', '6%', '₹50 APR'],
      ['2026-05', 'May: ₹0 · 0 receipts', 'flat', 'MAY'],
      ['2026-06', 'Jun: ₹1,00,000 · 1 receipt', '100%', '₹1L JUN'],
    ]);
    expect(columns.map((c) => c[0])).toEqual(['2026-04', '2026-05', '2026-06', '2026-07', '2026-08', '2026-09', '2026-10', '2026-11', '2026-12']);
    expect(columns.slice(3).every((c) => c[2] === 'flat')).toBe(true);
    const dashed = await page.getByTestId('fy-bars').locator('[data-flat]').first().evaluate((el) => getComputedStyle(el).borderTopStyle);
    expect(dashed).toBe('dashed');
  });
});

describe('what the month bars draw', () => {
  it('heights in proportion to the amounts, at least 6 %, labels clear of the bars and inside the card', async () => {
    const page = await analyticsWith([
      { client_name: 'A', amount: 50, date: '2026-04-03' },
      { client_name: 'B', amount: 100000, date: '2026-06-20' },
      { client_name: 'C', amount: 90000, date: '2026-07-20' },
      { client_name: 'D', amount: 45000, date: '2026-09-20' },
    ]);
    const drawn = await page.getByTestId('fy-bars').evaluate((row) => {
      const rect = (el: Element | null) => (el ? (({ top, bottom, height }) => ({ top, bottom, height }))(el.getBoundingClientRect()) : null);
      return {
        row: rect(row),
        columns: [...row.querySelectorAll('[data-month]')].map((col) => {
          const spans = col.querySelectorAll('span');
          return { month: col.getAttribute('data-month'), bar: rect(col.querySelector('[data-bar]')), label: rect(spans[0]), monthLabel: rect(spans[spans.length - 1]) };
        }),
      };
    });
    const byMonth = new Map(drawn.columns.map((c) => [c.month, c]));
    const full = byMonth.get('2026-06')?.bar;
    expect(full).toBeTruthy();
    if (!full || !drawn.row) return;
    const expected: Array<[string, number]> = [['2026-04', 0.06], ['2026-06', 1], ['2026-07', 0.9], ['2026-09', 0.45]];
    for (const [month, share] of expected) {
      const column = byMonth.get(month);
      const bar = column?.bar;
      const label = column?.label;
      expect(bar && label, month).toBeTruthy();
      if (!bar || !label || !column.monthLabel) continue;
      expect(Math.abs(bar.height - share * full.height), `${month}: ${bar.height} of ${full.height}`).toBeLessThan(0.75);
      expect(Math.abs(bar.bottom - full.bottom), `${month} stands on the common base`).toBeLessThan(0.75);
      expect(Math.abs(bar.top - label.bottom - 4), `${month} label 0.25rem above its bar`).toBeLessThan(1);
      expect(column.monthLabel.top, `${month} month label below the bars`).toBeGreaterThanOrEqual(bar.bottom);
    }
    // The tallest bar's label tops the 9rem row; the month labels end it.
    expect(drawn.row.height).toBeCloseTo(144, 0);
    expect(Math.abs((byMonth.get('2026-06')?.label?.top ?? 0) - drawn.row.top)).toBeLessThan(1);
    expect(Math.abs((byMonth.get('2026-06')?.monthLabel?.bottom ?? 0) - drawn.row.bottom)).toBeLessThan(1);
  });
});

describe('how money comes in', () => {
  it('amounts 1 and 2 give 33 % and 67 %, segments of a third and two thirds, largest first', async () => {
    const page = await analyticsWith([
      { client_name: 'A', amount: 1, date: '2026-05-01', payment_mode: 'Cash' },
      { client_name: 'B', amount: 2, date: '2026-05-02', payment_mode: 'UPI' },
    ]);
    expect(await rowTexts(page, 'mode-rows')).toEqual([
      ['UPI', '×1', '₹2', '67%'],
      ['Cash', '×1', '₹1', '33%'],
    ]);
    const segments = await page.getByTestId('mode-bar').locator('[data-mode]').evaluateAll((els) =>
      els.map((el) => [el.getAttribute('data-mode'), el.getAttribute('title'), (el.getBoundingClientRect().width / (el.parentElement as HTMLElement).clientWidth).toFixed(3)]),
    );
    expect(segments).toEqual([
      ['UPI', 'UPI: ₹2', '0.667'],
      ['Cash', 'Cash: ₹1', '0.333'],
    ]);
  });

  it('each mode has its colour, and a mode the program does not know gets the accent at half strength', async () => {
    const page = await analyticsWith(
      [
        { client_name: 'A', amount: 400, date: '2026-05-01', payment_mode: 'Cash' },
        { client_name: 'B', amount: 300, date: '2026-05-02', payment_mode: 'UPI' },
        { client_name: 'C', amount: 200, date: '2026-05-03', payment_mode: 'Bank Transfer' },
        { client_name: 'D', amount: 100, date: '2026-05-04', payment_mode: 'Cash' },
      ],
      async () => {
        // A mode from older data, which today's checks no longer accept.
        const db = join(session.core.dataHome, 'com.nalvern.billing', 'receipts.db');
        execFileSync('sqlite3', [db, "UPDATE receipts SET payment_mode = 'Cheque' WHERE client_name = 'D'"]);
      },
    );
    const colours = await page.getByTestId('mode-bar').locator('[data-mode]').evaluateAll((els) =>
      els.map((el) => [el.getAttribute('data-mode'), getComputedStyle(el).backgroundColor]),
    );
    // The theme's light values written out: mint-deep #006f57 and mint #00815f.
    const expected = await page.evaluate(() =>
      ['#006f57', 'color-mix(in oklab, #006f57 55%, transparent)', 'color-mix(in oklab, #006f57 25%, transparent)', 'color-mix(in oklab, #00815f 50%, transparent)'].map((c) => {
        const probe = document.createElement('div');
        probe.style.background = c;
        document.body.append(probe);
        const value = getComputedStyle(probe).backgroundColor;
        probe.remove();
        return value;
      }),
    );
    expect(colours).toEqual([['Cash', expected[0]], ['UPI', expected[1]], ['Bank Transfer', expected[2]], ['Cheque', expected[3]]]);
    // The list's squares carry the same colours.
    const squares = await page.getByTestId('mode-rows').locator('span.rounded-sm').evaluateAll((els) => els.map((el) => getComputedStyle(el).backgroundColor));
    expect(squares).toEqual(expected);
  });
});

// What a web view without colour mixing keeps of the page: its parser drops
// every declaration that uses color-mix(), inline or in a sheet, and every
// @supports block that asks for it. On only while local storage says so.
const withoutColorMix = `
(() => {
  if (localStorage.getItem('test:no-color-mix') !== '1') return;
  const mixes = (value) => String(value).includes('color-mix');
  // By the attribute's text: a shorthand holding var() has no longhand values to read.
  const dropInline = (el) => {
    for (const declaration of (el.getAttribute('style') ?? '').split(';')) {
      const colon = declaration.indexOf(':');
      if (colon > 0 && mixes(declaration.slice(colon))) el.style.removeProperty(declaration.slice(0, colon).trim());
    }
  };
  new MutationObserver((records) => {
    for (const record of records) {
      if (record.type === 'attributes') dropInline(record.target);
      for (const node of record.addedNodes) {
        if (node.nodeType !== 1) continue;
        if (node.hasAttribute('style')) dropInline(node);
        for (const el of node.querySelectorAll('[style]')) dropInline(el);
      }
    }
  }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['style'] });
  const strip = (list) => {
    for (let i = list.cssRules.length - 1; i >= 0; i -= 1) {
      const rule = list.cssRules[i];
      if (rule instanceof CSSSupportsRule && mixes(rule.conditionText)) list.deleteRule(i);
      else if (rule.style) for (const name of [...rule.style]) { if (mixes(rule.style.getPropertyValue(name))) rule.style.removeProperty(name); }
      if (rule.cssRules && list.cssRules[i] === rule) strip(rule);
    }
  };
  addEventListener('load', () => {
    for (const sheet of document.styleSheets) strip(sheet);
    window.__noColorMix = true;
  });
})();
`;

describe('without colour mixing', () => {
  it('each payment mode falls back to its plain colour variable', async () => {
    await session.context.addInitScript(withoutColorMix);
    await pinnedAt(session, today, { 'test:no-color-mix': '1' });
    for (const [client_name, amount, payment_mode] of [['A', 400, 'Cash'], ['B', 300, 'UPI'], ['C', 200, 'Bank Transfer'], ['D', 100, 'Cash']] as const) {
      await seed(session, { client_name, amount, payment_mode, date: '2026-05-01' });
    }
    const db = join(session.core.dataHome, 'com.nalvern.billing', 'receipts.db');
    execFileSync('sqlite3', [db, "UPDATE receipts SET payment_mode = 'Cheque' WHERE client_name = 'D'"]);
    await showProgram(session);
    const page = session.page;
    await page.waitForFunction(() => (window as unknown as { __noColorMix?: boolean }).__noColorMix === true);
    await nav(page, 'Analytics').click();
    await page.getByRole('heading', { name: 'Analytics' }).waitFor();

    // The stand-in works: a utility colour at 15 % shows its plain variable.
    const mintDeep = 'rgb(0, 111, 87)';
    const mint = 'rgb(0, 129, 95)';
    expect(await page.getByTestId('fy-bars').locator('[data-bar]').first().evaluate((el) => getComputedStyle(el).backgroundColor)).toBe(mintDeep);
    const segments = await page.getByTestId('mode-bar').locator('[data-mode]').evaluateAll((els) =>
      els.map((el) => [el.getAttribute('data-mode'), getComputedStyle(el).backgroundColor]),
    );
    expect(segments).toEqual([['Cash', mintDeep], ['UPI', mintDeep], ['Bank Transfer', mintDeep], ['Cheque', mint]]);
    const squares = await page.getByTestId('mode-rows').locator('span.rounded-sm').evaluateAll((els) => els.map((el) => getComputedStyle(el).backgroundColor));
    expect(squares).toEqual([mintDeep, mintDeep, mintDeep, mint]);
  });
});

describe('top organisations and clients', () => {
  it('without organisation-linked billing the card says so; tracks fill to 100 % and 25 %', async () => {
    const page = await analyticsWith([
      { client_name: 'Ravi', amount: 100, date: '2026-07-01' },
      { client_name: 'Asha Rao', amount: 150, date: '2026-05-01' },
      { client_name: 'asha rao', amount: 250, date: '2026-11-30' },
    ]);
    expect(await page.getByText('No organisation-linked billing this FY. Link people to organisations in the Directory to see it split here.').count()).toBe(1);
    const rows = await page.getByTestId('client-rows').locator(':scope > div').evaluateAll((els) =>
      els.map((el) => [(el as HTMLElement).innerText.split('\n'), (el.querySelector('[data-track]') as HTMLElement).style.width]),
    );
    expect(rows).toEqual([
      [['1', 'asha rao', '2 receipts · last 30-Nov-2026', '₹400'], '100%'],
      [['2', 'Ravi', '1 receipt · last 01-Jul-2026', '₹100'], '25%'],
    ]);
  });

  it('receipts of people in an organisation count for it', async () => {
    const page = await analyticsWith([{ client_name: 'Walk-in', amount: 50, date: '2026-06-01' }], async () => {
      const org = await ok<string>(session, 'save_org', { input: { id: null, name: 'Kaveri Mills', contact: '', notes: '' } });
      const person = await ok<string>(session, 'save_client', { input: { id: null, name: 'Meera Iyer', contact: '', pan: '', notes: '', org_id: org, place_id: null } });
      for (const amount of [1200, 800]) {
        await ok(session, 'create_receipt', {
          input: { client_name: 'Meera Iyer', client_contact: null, service_description: 'Audit', amount, payment_mode: 'UPI', date: '2026-09-01', client_id: person, paid: true },
        });
      }
    });
    expect(await rowTexts(page, 'org-rows')).toEqual([['Kaveri Mills', '×2', '₹2,000']]);
  });
});

describe('screenshots', () => {
  it('analytics in light and dark, with data and empty, at 1240 × 800 and 980 × 640', async () => {
    let page = await analyticsWith([]);
    await expectShot(page, await shootScreen(page, 'analytics-empty-light'), 'light');
    await page.getByRole('button', { name: /Go Dark/ }).click();
    await expectShot(page, await shootScreen(page, 'analytics-empty-dark'), 'dark');

    const data: SeedReceipt[] = [
      { client_name: 'Kaveri Mills', amount: 18000, date: '2026-04-14', payment_mode: 'Bank Transfer' },
      { client_name: 'Meera Iyer', amount: 3000, date: '2026-05-01' },
      { client_name: 'Anitha Krishnan', amount: 12500, date: '2026-07-18', payment_mode: 'UPI' },
      { client_name: 'Ravi Shankar', amount: 9200, date: '2026-08-05' },
      { client_name: 'Sunil Traders', amount: 26500, date: '2026-10-12', payment_mode: 'Bank Transfer' },
      { client_name: 'Asha Rao', amount: 4500, date: '2026-11-01', payment_mode: 'UPI' },
      { client_name: 'Deepa Nair', amount: 15000, date: '2026-12-03' },
      { client_name: 'Gowda & Sons', amount: 11800, date: '2026-12-05', payment_mode: 'UPI' },
      { client_name: 'Anitha Krishnan', amount: 7000, date: '2026-12-06', payment_mode: 'UPI' },
    ];
    page = await analyticsWith(data, async () => {
      const org = await ok<string>(session, 'save_org', { input: { id: null, name: 'Kaveri Group', contact: '', notes: '' } });
      const person = await ok<string>(session, 'save_client', { input: { id: null, name: 'Lakshmi Menon', contact: '', pan: '', notes: '', org_id: org, place_id: null } });
      await ok(session, 'create_receipt', {
        input: { client_name: 'Lakshmi Menon', client_contact: null, service_description: 'Audit', amount: 22000, payment_mode: 'Cash', date: '2026-09-01', client_id: person, paid: true },
      });
    });
    await expectShot(page, await shootScreen(page, 'analytics-light'), 'light');
    await page.getByRole('button', { name: /Go Dark/ }).click();
    await expectShot(page, await shootScreen(page, 'analytics-dark'), 'dark');
    await page.locator('main').evaluate((main) => main.scrollTo(0, main.scrollHeight));
    await expectShot(page, await shootScreen(page, 'analytics-dark-bottom'), 'dark');

    // The smallest window the program opens to.
    await page.setViewportSize({ width: 980, height: 640 });
    try {
      await page.locator('main').evaluate((main) => main.scrollTo(0, 0));
      await expectShot(page, await shootScreen(page, 'analytics-980-dark'), 'dark');
      await page.locator('main').evaluate((main) => main.scrollTo(0, main.scrollHeight));
      await expectShot(page, await shootScreen(page, 'analytics-980-dark-bottom'), 'dark');
      await page.getByRole('button', { name: /Go Light/ }).click();
      await page.locator('main').evaluate((main) => main.scrollTo(0, 0));
      await expectShot(page, await shootScreen(page, 'analytics-980-light'), 'light');
      await page.locator('main').evaluate((main) => main.scrollTo(0, main.scrollHeight));
      await expectShot(page, await shootScreen(page, 'analytics-980-light-bottom'), 'light');
    } finally {
      await page.setViewportSize({ width: 1240, height: 800 });
    }
  });
});
