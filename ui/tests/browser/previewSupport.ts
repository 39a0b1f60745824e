// The previews as the page draws them: the box by its accessible name, the
// one PDF address it shows (the harness notes the addresses the page makes
// and releases), the picture it has drawn, and that picture compared with
// poppler's own drawing of the same PDF.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { expect } from 'vitest';

export type PreviewLabel = 'Receipt preview' | 'Template preview';

export const previewBox = (page: Page, label: PreviewLabel = 'Receipt preview'): Locator =>
  page.getByRole('img', { name: label, exact: true });

interface Seen {
  busy: string | null;
  canvases: number;
  fresh: boolean;
  live: string[];
  waiting: boolean;
}

/** What the box holds now: its canvases (and whether any of them was drawn
 *  since `markShown`), its waiting text and the page's live PDF addresses. */
export const previewState = (page: Page, label: PreviewLabel = 'Receipt preview') =>
  page.evaluate((name): Seen => {
    const box = document.querySelector(`[role="img"][aria-label="${name}"]`);
    const canvases = box ? [...box.querySelectorAll('canvas')] : [];
    const live = (window as unknown as { __pdfAddresses: Map<string, Blob> }).__pdfAddresses;
    return {
      busy: box?.getAttribute('aria-busy') ?? null,
      canvases: canvases.length,
      fresh: canvases.some((c) => !(c as unknown as { shown?: boolean }).shown),
      live: [...live.keys()],
      waiting: box?.textContent?.includes('Rendering preview…') ?? false,
    };
  }, label);

/** Waits until the box shows a picture drawn since the last `markShown`
 *  (any picture, the first time), nothing is being drawn and the page holds
 *  exactly one PDF address; answers that address. */
export async function shownAddress(page: Page, label: PreviewLabel = 'Receipt preview'): Promise<string> {
  await expect
    .poll(async () => {
      const seen = await previewState(page, label);
      return seen.busy === 'false' && seen.canvases > 0 && seen.fresh && !seen.waiting && seen.live.length === 1;
    })
    .toBe(true);
  return (await previewState(page, label)).live[0];
}

/** Marks the picture shown now, so that `shownAddress` waits for a new one;
 *  answers the address shown. */
export async function markShown(page: Page, label: PreviewLabel = 'Receipt preview'): Promise<string> {
  const address = await shownAddress(page, label);
  await previewBox(page, label).evaluate((box) => {
    for (const canvas of box.querySelectorAll('canvas')) (canvas as unknown as { shown: boolean }).shown = true;
  });
  return address;
}

/** The bytes behind a PDF address, read in the page. */
export async function addressBytes(page: Page, address: string): Promise<Uint8Array> {
  const numbers = await page.evaluate(async (at) => Array.from(new Uint8Array(await (await fetch(at)).arrayBuffer())), address);
  return new Uint8Array(numbers);
}

/** Whether the page has given the address back. */
export const released = (page: Page, address: string) =>
  page.evaluate((at) => fetch(at).then(() => false, () => true), address);

/** A picture in grey, as the mean of each square of `cell` pixels (16 CSS
 *  pixels, so that a finer screen is judged on the same squares). */
export interface Cells {
  width: number;
  height: number;
  cell: number;
  means: number[];
}

const cellCss = 16;

function meansOf(grey: ArrayLike<number>, width: number, height: number, cell: number): number[] {
  const across = Math.floor(width / cell);
  const down = Math.floor(height / cell);
  const means: number[] = [];
  for (let row = 0; row < down; row += 1) {
    for (let column = 0; column < across; column += 1) {
      let sum = 0;
      for (let y = row * cell; y < (row + 1) * cell; y += 1) {
        for (let x = column * cell; x < (column + 1) * cell; x += 1) sum += grey[y * width + x];
      }
      means.push(sum / (cell * cell));
    }
  }
  return means;
}

/** The first page the box draws, read back from its canvas. */
export async function drawnCells(page: Page, label: PreviewLabel = 'Receipt preview'): Promise<Cells> {
  const drawn = await previewBox(page, label).evaluate((box) => {
    const canvas = box.querySelector('canvas');
    if (!canvas) throw new Error('no canvas in the preview');
    const { data } = (canvas.getContext('2d') as CanvasRenderingContext2D).getImageData(0, 0, canvas.width, canvas.height);
    // In grey, one byte a pixel, carried out of the page as base64.
    let text = '';
    for (let i = 0; i < data.length; i += 4) text += String.fromCharCode(Math.round(0.299 * data[i] + 0.587 * data[i + 1] + 0.114 * data[i + 2]));
    return { width: canvas.width, height: canvas.height, grey: btoa(text), ratio: window.devicePixelRatio };
  });
  const grey = Buffer.from(drawn.grey, 'base64');
  const cell = Math.round(cellCss * drawn.ratio);
  return { width: drawn.width, height: drawn.height, cell, means: meansOf(grey, drawn.width, drawn.height, cell) };
}

/** The PDF's first page as poppler draws it at the size of `like`. */
export function popplerCells(bytes: Uint8Array, like: Pick<Cells, 'width' | 'height' | 'cell'>): Cells {
  const folder = mkdtempSync(join(tmpdir(), 'quorvi-preview-'));
  const file = join(folder, 'shown.pdf');
  writeFileSync(file, bytes);
  execFileSync('pdftoppm', ['-gray', '-singlefile', '-f', '1', '-l', '1', '-scale-to-x', String(like.width), '-scale-to-y', String(like.height), file, join(folder, 'page')]);
  const pgm = readFileSync(join(folder, 'page.pgm'));
  // "P5", width, height and the largest value, each followed by one blank.
  const header = pgm.toString('latin1', 0, 64).match(/^P5\s+(\d+)\s+(\d+)\s+(\d+)\s/);
  if (!header) throw new Error('pdftoppm wrote no PGM');
  const [width, height] = [Number(header[1]), Number(header[2])];
  return { width, height, cell: like.cell, means: meansOf(pgm.subarray(header[0].length), width, height, like.cell) };
}

/** How far two pictures of one size are apart: the largest difference of a
 *  cell's mean grey (0 to 255). */
export function cellDistance(a: Cells, b: Cells): number {
  expect([a.width, a.height]).toEqual([b.width, b.height]);
  return Math.max(...a.means.map((mean, i) => Math.abs(mean - b.means[i])));
}

/** How much of a picture carries ink: its squares visibly darker than paper. */
export const inkShare = (cells: Cells) => cells.means.filter((mean) => mean < 230).length / cells.means.length;

// Two drawings of one page by pdf.js and by poppler differ in their
// anti-aliasing by up to about ten steps of grey in a square of 16 × 16
// pixels; a word of the stamp changed moves its squares by twenty and more.
export const sameDrawing = 14;

/** The box's first page, held against poppler's drawing of the PDF at `address`. */
export async function distanceTo(page: Page, address: string, label: PreviewLabel = 'Receipt preview'): Promise<number> {
  const drawn = await drawnCells(page, label);
  return cellDistance(drawn, popplerCells(await addressBytes(page, address), drawn));
}

/** Where the box's pages sit in it, in CSS pixels. */
export const layout = (page: Page, label: PreviewLabel = 'Receipt preview') =>
  previewBox(page, label).evaluate((box) => {
    // The box's inside, scroll bars and their gutters included: what a person sees.
    const outer = box.getBoundingClientRect();
    const style = getComputedStyle(box);
    const inner = { left: outer.left + parseFloat(style.borderLeftWidth), right: outer.right - parseFloat(style.borderRightWidth) };
    const sheets = [...box.querySelectorAll('canvas')].map((canvas) => {
      const r = canvas.getBoundingClientRect();
      return { left: r.left - inner.left, right: inner.right - r.right, width: r.width, pixels: canvas.width };
    });
    return {
      clientWidth: box.clientWidth,
      scrollWidth: box.scrollWidth,
      clientHeight: box.clientHeight,
      scrollHeight: box.scrollHeight,
      background: getComputedStyle(box).backgroundColor,
      // Everything in the box but its one holder of pages and the pages.
      others: [...box.querySelectorAll('*')].filter((e) => !(e instanceof HTMLCanvasElement) && e.parentElement !== box).length
        + [...box.children].filter((e) => e.tagName !== 'DIV').length,
      holders: box.children.length,
      sheets,
      ratio: window.devicePixelRatio,
    };
  });

/** The pages stand in the box with the same margin of surround either side,
 *  are drawn on whole screen pixels, and nothing scrolls sideways. */
export function expectFitted(drawn: Awaited<ReturnType<typeof layout>>): void {
  expect(drawn.sheets.length).toBeGreaterThan(0);
  expect(drawn.scrollWidth).toBe(drawn.clientWidth);
  for (const sheet of drawn.sheets) {
    expect(Math.abs(sheet.left - sheet.right), JSON.stringify(sheet)).toBeLessThanOrEqual(1);
    expect(sheet.left, JSON.stringify(sheet)).toBeGreaterThanOrEqual(8);
    expect(sheet.left, JSON.stringify(sheet)).toBeLessThanOrEqual(32);
    expect(sheet.pixels).toBe(Math.floor(sheet.width * drawn.ratio + 0.01));
  }
}
