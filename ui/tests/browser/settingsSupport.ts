// Shared steps of the Settings and update tests: the screen reached through
// the frame, held-back answers, the updater's channel, and small files.
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { deflateSync } from 'node:zlib';
import type { Page } from 'playwright-core';
import { programVersion, type Session } from './harness';

export const nav = (page: Page, label: string) => page.locator('nav[aria-label="Main"] button', { hasText: label });

export async function openSettings(page: Page): Promise<void> {
  await nav(page, 'Settings').click();
  await page.getByRole('heading', { name: 'Settings', exact: true }).waitFor();
}

export async function showSection(page: Page, label: string): Promise<void> {
  await page.getByRole('radiogroup', { name: 'Settings section' }).getByRole('radio', { name: label }).click();
}

/** The status line of the open section. */
export const statusLine = (page: Page) => page.locator('[data-section]:not([hidden]) [data-status-line]');

/** A promise the test settles by hand, to hold an answer back. */
export interface Deferred<T> {
  promise: Promise<T>;
  resolve: (value: T) => void;
  reject: (reason: unknown) => void;
}

export function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

/** Makes one program command answer `answer` (an error, or a held-back
 *  answer) instead of reaching the core; the others still go through. */
export function interceptCommand(
  session: Session,
  name: string,
  answer: (args: unknown) => Promise<{ ok: unknown } | { error: string }> | { ok: unknown } | { error: string },
): void {
  const core = session.core;
  const real = core.call.bind(core);
  core.call = (command, args) => (command === name ? Promise.resolve(answer(args)) : real(command, args));
}

/** Hands the page's channel `id` a message, as the shell does. */
export async function deliver(page: Page, id: number, message: unknown): Promise<void> {
  await page.evaluate(
    ([channel, value]) => (window as unknown as { __QUORVI_BRIDGE__: { deliver(id: number, m: unknown): void } }).__QUORVI_BRIDGE__.deliver(channel, value),
    [id, message] as const,
  );
}

/** The update record the shell's updater answers for a newer version. */
export function foundUpdate(version: string, body = '', rid = 7) {
  return { rid, currentVersion: programVersion, version, date: null, body, rawJson: { version, notes: body } };
}

/** Answers the page's manifest fetch (release notes) from the test. */
export async function serveManifest(page: Page, answer: { status?: number; body?: unknown } | 'unreachable'): Promise<void> {
  await page.unroute('**/quorvi/latest.json');
  await page.route('**/quorvi/latest.json', (route) => {
    if (answer === 'unreachable') return route.abort('internetdisconnected');
    const body = typeof answer.body === 'string' ? answer.body : JSON.stringify(answer.body ?? {});
    return route.fulfill({ status: answer.status ?? 200, contentType: 'application/json', body });
  });
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes: Buffer): number {
  let c = 0xffffffff;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function pngChunk(type: string, data: Buffer): Buffer {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

/** A photo-like signature: white paper with a dark diagonal stroke. */
export function writeSignaturePng(path: string, width = 120, height = 40): void {
  const rows: Buffer[] = [];
  for (let y = 0; y < height; y++) {
    const row = Buffer.alloc(1 + width * 3, 0xff);
    row[0] = 0;
    for (let x = 0; x < width; x++) {
      const onStroke = Math.abs(y - (x * height) / width) < 3 && x > 10 && x < width - 10;
      if (onStroke) row.fill(0x20, 1 + x * 3, 4 + x * 3);
    }
    rows.push(row);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const png = Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    pngChunk('IHDR', header),
    pngChunk('IDAT', deflateSync(Buffer.concat(rows))),
    pngChunk('IEND', Buffer.alloc(0)),
  ]);
  writeFileSync(path, png);
}

/** Runs SQL against a database file with the sqlite3 client. */
export function sqlite(file: string, sql: string): string {
  return execFileSync('sqlite3', ['-readonly', file, sql], { encoding: 'utf8' }).trim();
}

/** Sheet names and the receipts sheet's row count, read with Debian's openpyxl (the system Python, not one earlier on PATH). */
export function readWorkbook(file: string): { sheets: string[]; receiptRows: number; firstClients: string[] } {
  const script = `
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1], read_only=True)
ws = wb[wb.sheetnames[0]]
rows = list(ws.iter_rows(values_only=True))
header = list(rows[0]) if rows else []
col = next((i for i, h in enumerate(header) if isinstance(h, str) and 'client' in h.lower()), None)
print(json.dumps({"sheets": wb.sheetnames, "receiptRows": max(len(rows) - 1, 0),
                  "firstClients": [r[col] for r in rows[1:]] if col is not None else []}))
`;
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, file], { encoding: 'utf8' })) as ReturnType<typeof readWorkbook>;
}
