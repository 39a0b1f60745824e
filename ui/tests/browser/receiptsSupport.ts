// Shared steps of the receipt tests: records seeded straight into the core,
// the screens reached through the frame, and stand-ins for the print
// spooler and the desktop opener that the core starts.
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { expect } from 'vitest';
import type { Receipt } from '../../src/commands';
import { inspectPdf, type PdfReport } from '../support/pdf';
import type { Session } from './harness';
import { addressBytes, shownAddress, type PreviewLabel } from './previewSupport';

export const repoDir = resolve(import.meta.dirname, '..', '..', '..');
/** Rendered receipt pages kept for a person to look at. */
export const receiptPagesDir = join(repoDir, 'build', 'receipt-pages');

export interface SeedReceipt {
  client_name: string;
  client_contact?: string | null;
  service_description?: string;
  amount: number;
  payment_mode?: string;
  date?: string;
  paid?: boolean;
}

export async function ok<T>(session: Session, name: string, args: Record<string, unknown>): Promise<T> {
  const answer = await session.core.call(name, args);
  if ('error' in answer) throw new Error(`${name}: ${answer.error}`);
  return answer.ok as T;
}

export async function seed(session: Session, receipt: SeedReceipt): Promise<Receipt> {
  return ok<Receipt>(session, 'create_receipt', {
    input: {
      client_contact: null,
      service_description: 'GST Return filing fee',
      payment_mode: 'Cash',
      date: '2026-11-02',
      client_id: null,
      paid: true,
      ...receipt,
    },
  });
}

export const stored = (session: Session) => ok<Receipt[]>(session, 'list_receipts', { query: {} });

export const sent = (session: Session, name: string) => session.commands.filter((c) => c.name === name);

export const nav = (page: Page, label: string) => page.locator('nav[aria-label="Main"] button', { hasText: label });

export const currentView = (page: Page) => page.locator('main').getAttribute('data-view');

/** A fresh core and page on the dashboard; seed the core after this. */
export async function fresh(session: Session, path = '/'): Promise<Page> {
  const page = await session.reset(path);
  await page.locator('nav[aria-label="Main"]').waitFor();
  return page;
}

export const row = (page: Page, number: string): Locator => page.locator(`[data-receipt="${number}"]`);

export const footer = (page: Page) => page.getByTestId('receipts-footer');

/** Shows the receipts list through the navigation and waits for its first answer. */
export async function showList(page: Page): Promise<void> {
  await nav(page, 'Receipts').click();
  await page.getByRole('heading', { name: 'Receipts' }).waitFor();
  await page.locator('[data-receipt], .font-display:text("No receipts found")').first().waitFor();
}

/** Opens a receipt's detail from the list and waits for its preview drawn. */
export async function showDetail(page: Page, number: string): Promise<void> {
  await showList(page);
  await row(page, number).click();
  await page.getByRole('heading', { name: number }).waitFor();
  await shownAddress(page);
}

/** The document the preview box shows, read back as text. */
export async function shownPdf(page: Page, label: PreviewLabel = 'Receipt preview'): Promise<PdfReport> {
  return inspectPdf(await addressBytes(page, await shownAddress(page, label)));
}

/** The bytes behind a frame's blob address, read in the page. */
export async function frameBytes(page: Page, frame: Locator): Promise<Uint8Array> {
  const src = await frame.getAttribute('src');
  expect(src).toMatch(/^blob:/);
  return addressBytes(page, (src as string).replace(/#.*$/, ''));
}

/** A folder put first on PATH for the core, holding stand-in `lp` and
 *  `gio` programs that note their arguments and exit with the code given. */
export class StandIns {
  readonly folder = mkdtempSync(join(tmpdir(), 'quorvi-standins-'));
  readonly log = join(this.folder, 'calls.log');

  constructor() {
    process.env.PATH = `${this.folder}:${process.env.PATH ?? ''}`;
    this.set('lp', 0);
    this.set('gio', 0);
  }

  set(program: 'lp' | 'gio', exitCode: number): void {
    const file = join(this.folder, program);
    writeFileSync(file, `#!/bin/sh\necho "${program} $*" >> "${this.log}"\nexit ${exitCode}\n`);
    chmodSync(file, 0o755);
  }

  calls(): string[] {
    return existsSync(this.log) ? readFileSync(this.log, 'utf8').trim().split('\n').filter(Boolean) : [];
  }

  clear(): void {
    writeFileSync(this.log, '');
  }
}

export function keepPage(name: string): string {
  mkdirSync(receiptPagesDir, { recursive: true });
  return join(receiptPagesDir, name);
}
