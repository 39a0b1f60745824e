// Reading a rendered receipt PDF back with poppler-utils, as a person or a
// printer would see it: its text, its metadata, its fonts, its images and
// where its words sit on the page.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { copyPdfFonts } from '../../scripts/copy-pdf-fonts.mjs';

/** The PDF fonts under the names the page serves them by, copied from the
 *  font packages into a fresh folder (what the build puts in dist/fonts). */
export function pdfFontFolder(): string {
  const folder = mkdtempSync(join(tmpdir(), 'quorvi-pdf-fonts-'));
  copyPdfFonts(folder);
  return `${folder}/`;
}

export interface Word {
  text: string;
  xMin: number;
  yMin: number;
  xMax: number;
  yMax: number;
}

/** A PDF file read back with pdftotext, pdfinfo, pdffonts and pdfimages;
 *  each tool runs only when its part of the report is first asked for. */
export class PdfReport {
  private cache = new Map<string, unknown>();

  constructor(readonly file: string) {}

  private once<T>(key: string, make: () => T): T {
    if (!this.cache.has(key)) this.cache.set(key, make());
    return this.cache.get(key) as T;
  }

  /** The page's text in reading order. */
  get text(): string {
    return this.once('text', () => run('pdftotext', ['-layout', this.file, '-']));
  }

  /** The text with every blank removed: letter-spaced capitals come out of
   *  pdftotext as "R E C E I P T", so matches are made without blanks. */
  get squeezed(): string {
    return squeeze(this.text);
  }

  get info(): Record<string, string> {
    return this.once('info', () => {
      const info: Record<string, string> = {};
      for (const line of run('pdfinfo', [this.file]).split('\n')) {
        const at = line.indexOf(':');
        if (at > 0) info[line.slice(0, at).trim()] = line.slice(at + 1).trim();
      }
      return info;
    });
  }

  /** Every font the page uses: its base name (without the subset tag) and
   *  whether the file carries it. */
  get fonts(): Array<{ name: string; embedded: boolean }> {
    return this.once('all-fonts', () =>
      run('pdffonts', [this.file])
        .split('\n')
        .slice(2)
        .map((line) => line.trim().split(/\s+/))
        // The columns end with: emb sub uni object-id generation.
        .filter((cols) => cols.length >= 6)
        .map((cols) => ({ name: cols[0].replace(/^[A-Z]{6}\+/, ''), embedded: cols[cols.length - 5] === 'yes' })),
    );
  }

  /** Base font names (without the subset tag) of the embedded fonts. */
  get embeddedFonts(): string[] {
    return this.once('fonts', () =>
      run('pdffonts', [this.file])
        .split('\n')
        .slice(2)
        .map((line) => line.trim().split(/\s+/))
        // The columns end with: emb sub uni object-id generation.
        .filter((cols) => cols.length >= 6 && cols[cols.length - 5] === 'yes')
        .map((cols) => cols[0].replace(/^[A-Z]{6}\+/, '')),
    );
  }

  get imageCount(): number {
    // Soft masks (an image's alpha channel) are listed beside their image.
    return this.once('images', () =>
      run('pdfimages', ['-list', this.file])
        .split('\n')
        .slice(2)
        .filter((line) => line.trim().split(/\s+/)[2] === 'image').length,
    );
  }

  get words(): Word[] {
    return this.once('words', () => parseWords(run('pdftotext', ['-bbox', this.file, '-'])));
  }
}

const run = (program: string, args: string[]) => execFileSync(program, args, { encoding: 'utf8' });

export const squeeze = (text: string) => text.replace(/\s+/g, '');

function parseWords(html: string): Word[] {
  const words: Word[] = [];
  const pattern = /<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g;
  for (const m of html.matchAll(pattern)) {
    const text = m[5].replace(/&amp;/g, '&').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"');
    words.push({ text, xMin: Number(m[1]), yMin: Number(m[2]), xMax: Number(m[3]), yMax: Number(m[4]) });
  }
  return words;
}

export function inspectPdfFile(file: string): PdfReport {
  return new PdfReport(file);
}

/** Writes the bytes to a fresh file and reads it back. */
export function inspectPdf(bytes: Uint8Array, name = 'receipt.pdf'): PdfReport {
  const file = join(mkdtempSync(join(tmpdir(), 'quorvi-pdf-')), name);
  writeFileSync(file, bytes);
  return inspectPdfFile(file);
}

/** Renders the first page to `out` (without ".png") at the given resolution. */
export function renderPage(file: string, out: string, dpi = 100): string {
  run('pdftoppm', ['-png', '-r', String(dpi), '-f', '1', '-l', '1', '-singlefile', file, out]);
  return `${out}.png`;
}

/** A part of the first page in grey, `box` in points from the page's top
 *  left corner, rendered to `out` (without ".png") at the given resolution. */
export function renderRegion(file: string, out: string, box: { x: number; y: number; width: number; height: number }, dpi = 100): string {
  const px = (points: number) => String(Math.round((points * dpi) / 72));
  run('pdftoppm', ['-png', '-gray', '-r', String(dpi), '-f', '1', '-l', '1', '-x', px(box.x), '-y', px(box.y), '-W', px(box.width), '-H', px(box.height), '-singlefile', file, out]);
  return `${out}.png`;
}

/** The VOID watermark: pdftotext reads its tilted letters one by one, so it
 *  is found as the four single letters in the page's upper half. */
export function hasVoidMark(report: PdfReport): boolean {
  return ['V', 'O', 'I', 'D'].every((letter) => report.words.some((w) => w.text === letter && w.yMin > 200 && w.yMax < 560));
}

/** The word boxes whose text is exactly `text`. */
export function wordsNamed(report: PdfReport, text: string): Word[] {
  return report.words.filter((w) => w.text === text);
}
