// A ledger the core cannot read (a text file where receipts.db should be)
// or one the engine's check finds damaged: each screen whose load failed
// shows the core's text where its figures or lines would be, never an empty
// ledger, and a later good load removes it.
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { pinnedAt, showProgram, timezoneId } from './clock';
import { expectShot, Session, sharePageSession, shootScreen, typeInPage } from './harness';
import { footer, nav, seed } from './receiptsSupport';
import { showSection } from './settingsSupport';

let session: Session;
sharePageSession((opened) => (session = opened), { timezoneId });

const today = '2026-12-08T10:00:00';
// The engine's own word for the file is "file is not a database"; its check
// then finds the ledger damaged, and that is what every command answers.
const notALedger = 'The ledger is damaged; restore a backup';

const ledgerPath = () => join(session.core.dataHome, 'com.nalvern.billing', 'receipts.db');

/** The program started on a data folder whose receipts.db is a text file. */
async function startOnForeignFile(): Promise<Page> {
  await pinnedAt(session, today);
  mkdirSync(join(session.core.dataHome, 'com.nalvern.billing'), { recursive: true });
  writeFileSync(ledgerPath(), 'Clients 2026\nAsha Rao, 1200\n');
  await showProgram(session);
  return session.page;
}

/** The foreign file gone and a good ledger with one receipt in its place. */
async function goodLedger(): Promise<void> {
  rmSync(ledgerPath());
  await seed(session, { client_name: 'Asha Rao', amount: 1200, date: '2026-12-01' });
}

/** The free list's first page made a new last page naming the page before
 *  it, which holds rows: every read still works, the engine's check does
 *  not pass it, and a write would go over receipts. */
function nameAPageInUse(): void {
  const bytes = readFileSync(ledgerPath());
  const pageSize = bytes.readUInt16BE(16) === 1 ? 65536 : bytes.readUInt16BE(16);
  const pages = bytes.length / pageSize;
  const trunk = Buffer.alloc(pageSize);
  trunk.writeUInt32BE(bytes.readUInt32BE(32), 0);
  trunk.writeUInt32BE(1, 4);
  trunk.writeUInt32BE(pages, 8);
  const damaged = Buffer.concat([bytes, trunk]);
  damaged.writeUInt32BE(pages + 1, 28);
  damaged.writeUInt32BE(pages + 1, 32);
  damaged.writeUInt32BE(bytes.readUInt32BE(36) + 2, 36);
  writeFileSync(ledgerPath(), damaged);
}

const failures = (page: Page) => page.getByRole('alert');

/** A failure line as drawn: its text, whether any of it is cut, and its box. */
const drawn = (line: Locator) =>
  line.evaluate((el) => {
    const r = el.getBoundingClientRect();
    return { text: el.textContent, cut: el.scrollWidth > el.clientWidth, top: r.top, height: r.height };
  });

async function expectLogged(): Promise<void> {
  await expect.poll(() => session.consoleErrors.some((e) => e.includes(notALedger))).toBe(true);
}

describe('a ledger the core cannot read', () => {
  it('the dashboard shows the core\'s text where this month\'s figures and the newest receipts would be', async () => {
    const page = await startOnForeignFile();
    await expect.poll(() => failures(page).count()).toBe(2);
    const month = await drawn(page.locator('section[aria-label="This month"]').getByRole('alert'));
    expect(month).toMatchObject({ text: notALedger, cut: false });
    expect(month.height).toBeGreaterThan(0);
    const recentTitle = await page.getByText('Recent receipts', { exact: true }).boundingBox();
    const recent = await drawn(failures(page).nth(1));
    expect(recent).toMatchObject({ text: notALedger, cut: false });
    expect(recent.top).toBeGreaterThan((recentTitle?.y ?? Infinity) + (recentTitle?.height ?? 0));
    // Nothing reads as an empty ledger.
    expect(await page.getByText('The ledger is empty').count()).toBe(0);
    expect(await page.getByText('0 receipts this month').count()).toBe(0);
    expect(await page.getByText('0 this month').count()).toBe(0);
    expect(await page.getByTestId('month-amount').innerText()).toBe('—');
    await expectLogged();

    await expectShot(page, await shootScreen(page, 'unreadable-dashboard-light'), 'light', failures(page).first());
    await page.getByRole('button', { name: /Go Dark/ }).click();
    await expectShot(page, await shootScreen(page, 'unreadable-dashboard-dark'), 'dark', failures(page).first());
    await page.setViewportSize({ width: 980, height: 640 });
    try {
      await expectShot(page, await shootScreen(page, 'unreadable-dashboard-980-dark'), 'dark', failures(page).first());
      await page.locator('main').evaluate((main) => main.scrollTo(0, main.scrollHeight));
      await expectShot(page, await shootScreen(page, 'unreadable-dashboard-980-dark-bottom'), 'dark', failures(page).last());
    } finally {
      await page.setViewportSize({ width: 1240, height: 800 });
    }

    // The next dashboard reads the good ledger: its figures, no failure.
    await goodLedger();
    await nav(page, 'Analytics').click();
    await nav(page, 'Dashboard').click();
    await expect.poll(() => page.getByTestId('month-amount').innerText()).toBe('₹1,200');
    expect(await page.locator('[data-recent]').count()).toBe(1);
    expect(await failures(page).count()).toBe(0);
  });

  it('the receipts list shows it under its header, with no totals; its next load of a good ledger removes it', async () => {
    const page = await startOnForeignFile();
    await nav(page, 'Receipts').click();
    await expect.poll(() => failures(page).allInnerTexts()).toEqual([notALedger]);
    expect((await drawn(failures(page))).cut).toBe(false);
    expect(await footer(page).count()).toBe(0);
    expect(await page.getByText('No receipts found').count()).toBe(0);
    await expectShot(page, await shootScreen(page, 'unreadable-receipts-light'), 'light', failures(page));
    await page.getByRole('button', { name: /Go Dark/ }).click();
    await expectShot(page, await shootScreen(page, 'unreadable-receipts-dark'), 'dark', failures(page));
    await page.getByRole('button', { name: /Go Light/ }).click();

    await goodLedger();
    await typeInPage(page, 'input[type="search"]', 'Asha', 20);
    await expect.poll(() => page.locator('[data-receipt]').count()).toBe(1);
    expect(await failures(page).count()).toBe(0);
    expect(await footer(page).innerText()).toBe('1 receipt matching\n₹1,200');
  });

  it('the directory and the analytics show it too; the directory\'s next load removes it', async () => {
    const page = await startOnForeignFile();
    await nav(page, 'Analytics').click();
    await page.getByRole('heading', { name: 'Analytics' }).waitFor();
    await expect.poll(() => failures(page).allInnerTexts()).toEqual([notALedger]);
    expect(await page.getByText('Nothing this financial year yet').count()).toBe(0);

    await nav(page, 'Directory').click();
    await expect.poll(() => failures(page).allInnerTexts()).toEqual([notALedger]);
    expect(await page.getByText('No people on record yet').count()).toBe(0);
    await expectShot(page, await shootScreen(page, 'unreadable-directory-light'), 'light', failures(page));

    await goodLedger();
    await typeInPage(page, 'input[type="search"]', 'Asha', 20);
    await expect.poll(() => page.locator('[data-index]').count()).toBe(1);
    expect(await failures(page).count()).toBe(0);
  });

  it('a damage no read meets is found by the check after the first screen is drawn, and every screen then shows it', async () => {
    await pinnedAt(session, today);
    for (const [i, amount] of [1200, 800, 450].entries()) {
      await seed(session, { client_name: `Person ${i}`, amount, date: '2026-12-01' });
    }
    nameAPageInUse();
    const bytes = readFileSync(ledgerPath());
    await showProgram(session);
    const page = session.page;

    // The dashboard's loads are answered before the check is asked for.
    await expect.poll(() => session.commands.some((c) => c.name === 'check_ledger')).toBe(true);
    const names = session.commands.map((c) => c.name);
    for (const load of ['get_stats', 'get_reminders', 'list_receipts']) {
      expect(names.indexOf(load), load).toBeLessThan(names.indexOf('check_ledger'));
    }
    // Then the dashboard loads again and shows the text, not the figures it read.
    await expect.poll(() => failures(page).allInnerTexts()).toEqual([notALedger, notALedger]);
    expect(await page.getByTestId('month-amount').innerText()).toBe('—');
    expect(await page.locator('[data-recent]').count()).toBe(0);

    await nav(page, 'Settings').click();
    await showSection(page, 'Business');
    await expect.poll(() => failures(page).allInnerTexts()).toEqual([notALedger]);
    expect(await page.getByRole('button', { name: 'Save branding' }).count()).toBe(0);
    await expectShot(page, await shootScreen(page, 'damaged-settings-business-light'), 'light', failures(page));
    await showSection(page, 'Services');
    await expect.poll(() => page.locator('[data-section="services"] [role="alert"]').innerText()).toBe(notALedger);
    await page.getByRole('button', { name: /Go Dark/ }).click();
    await expectShot(page, await shootScreen(page, 'damaged-settings-services-dark'), 'dark', page.locator('[data-section="services"] [role="alert"]'));
    await page.getByRole('button', { name: /Go Light/ }).click();

    await nav(page, 'Receipts').click();
    await expect.poll(() => failures(page).allInnerTexts()).toEqual([notALedger]);
    await nav(page, 'Directory').click();
    await expect.poll(() => failures(page).allInnerTexts()).toEqual([notALedger]);
    await nav(page, 'Analytics').click();
    await expect.poll(() => failures(page).allInnerTexts()).toEqual([notALedger]);
    // Nothing of it wrote into the ledger.
    expect(readFileSync(ledgerPath()).equals(bytes)).toBe(true);
  });
});
