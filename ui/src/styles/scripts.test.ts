// The window's faces for the other scripts of India name files by hand: each
// must be one the build copies beside the page (a wrong name is only a
// silent miss in the window), and every script the receipts print has its
// face in each weight the screens use.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { pdfFontSources } from '../../scripts/copy-pdf-fonts.mjs';
import { fallbackWeights, pdfFallbackFonts } from '../pdf/fonts';

const sheet = readFileSync(join(import.meta.dirname, 'scripts.css'), 'utf8');
const faces = [...sheet.matchAll(/@font-face\s*{([^}]*)}/g)].map(([, body]) => ({
  family: /font-family:\s*([^;]+);/.exec(body)?.[1],
  weight: Number(/font-weight:\s*(\d+);/.exec(body)?.[1]),
  file: /src:\s*url\('\/fonts\/([\w-]+\.ttf)'\)/.exec(body)?.[1],
  range: /unicode-range:\s*([^;]+);/.exec(body)?.[1],
}));

describe("the window's faces for the scripts of India", () => {
  it('name only files the build serves, each in one family with a range', () => {
    const served = new Set(pdfFontSources().map(([, name]) => name));
    expect(faces.filter((f) => f.family !== "'Quorvi Scripts'" || f.range === undefined || !served.has(f.file ?? ''))).toEqual([]);
  });

  it('cover Devanagari and every fallback script in each weight', () => {
    const files = new Set(faces.map((f) => `${f.weight} ${f.file}`));
    for (const stem of ['NotoSans', ...pdfFallbackFonts.map((f) => f.stem)]) {
      for (const weight of fallbackWeights) expect(files, stem).toContain(`${weight.fontWeight} ${stem}-${weight.name}.ttf`);
    }
  });
});
