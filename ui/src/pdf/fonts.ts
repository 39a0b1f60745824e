// The TrueType fonts the receipt embeds, fetched by the renderer from the
// page's own assets the first time a document needs them: the receipt's own
// four, and behind them the Noto families of the other scripts of India, which
// a document asks for only when one of its texts is written in that script.
import { Font } from '@react-pdf/renderer';
import fallbackList from './fallbackFonts.json';

export const pdfFontFiles = [
  { family: 'Noto Sans', file: 'NotoSans-Regular.ttf', fontWeight: 400 },
  { family: 'Noto Sans', file: 'NotoSans-SemiBold.ttf', fontWeight: 600 },
  { family: 'Noto Sans', file: 'NotoSans-Bold.ttf', fontWeight: 700 },
  { family: 'Noto Serif', file: 'NotoSerif-Bold.ttf', fontWeight: 700 },
] as const;

/** The weights the document prints in; each fallback family has all three,
 *  so a name in any script keeps the weight of its line. */
export const fallbackWeights = [
  { fontWeight: 400, name: 'Regular' },
  { fontWeight: 600, name: 'SemiBold' },
  { fontWeight: 700, name: 'Bold' },
] as const;

export interface FallbackFont {
  family: string;
  /** The Unicode script (its long name) whose letters the family prints. */
  script: string;
  /** The npm package the files come from, and their names' stem. */
  package: string;
  stem: string;
}

export const pdfFallbackFonts: readonly FallbackFont[] = fallbackList;

/** The file a fallback family is served as, under the base path. */
export const fallbackFile = (font: FallbackFont, weight: (typeof fallbackWeights)[number]) => `${font.stem}-${weight.name}.ttf`;

/** Where the page serves them (the shell's embedded assets). */
export const pdfFontBasePath = '/fonts/';

let registered = false;

/** Registers every family under `basePath` (which ends with "/"). */
export function registerPdfFonts(basePath: string): void {
  registered = true;
  for (const family of ['Noto Sans', 'Noto Serif']) {
    Font.register({
      family,
      fonts: pdfFontFiles
        .filter((font) => font.family === family)
        .map((font) => ({ src: basePath + font.file, fontWeight: font.fontWeight })),
    });
  }
  for (const font of pdfFallbackFonts) {
    Font.register({
      family: font.family,
      fonts: fallbackWeights.map((weight) => ({ src: basePath + fallbackFile(font, weight), fontWeight: weight.fontWeight })),
    });
  }
  // A character that none of a text's families holds goes to the renderer's
  // last resort, its standard Helvetica, which the PDF does not embed and
  // which prints other letters in its place. The receipt's own sans family
  // stands in for it (the same sources, already fetched for the text's
  // weight), so such a character prints as that font's missing-glyph box.
  const families = Font.getRegisteredFonts();
  families.Helvetica = families['Noto Sans'];
  // Names, numbers and service lines wrap at spaces only: a receipt with a
  // client's name split by a hyphen the client never wrote reads as a typo.
  Font.registerHyphenationCallback((word) => [word]);
}

/** The page's registration, unless fonts were registered already (a test
 *  points the renderer at font files on disk). */
export function ensurePdfFonts(): void {
  if (!registered) registerPdfFonts(pdfFontBasePath);
}

const scriptPatterns = pdfFallbackFonts.map((font) => ({ family: font.family, pattern: new RegExp(`\\p{Script=${font.script}}`, 'u') }));

/** The fallback families that `texts` need, in their fixed order: only these
 *  are fetched for the document, so a receipt in Latin letters (and
 *  Devanagari, which Noto Sans holds) fetches nothing more than before. */
export function fallbackFamilies(texts: readonly string[]): string[] {
  return scriptPatterns.filter(({ pattern }) => texts.some((text) => pattern.test(text))).map(({ family }) => family);
}

/** Every text inside `value` (a receipt, a profile, a template), however deep. */
export function textsOf(value: unknown, into: string[] = []): string[] {
  if (typeof value === 'string') into.push(value);
  else if (Array.isArray(value)) value.forEach((item) => textsOf(item, into));
  else if (value !== null && typeof value === 'object') Object.values(value).forEach((item) => textsOf(item, into));
  return into;
}

/** The font stacks of one document: its own family first, then the
 *  fallbacks its texts need. The serif headings fall back on Noto Sans
 *  first, which holds Devanagari and the other letters Noto Serif lacks. */
export function documentFontStacks(texts: readonly string[]): { sans: string[]; serif: string[] } {
  const fallbacks = fallbackFamilies(texts);
  return { sans: ['Noto Sans', ...fallbacks], serif: ['Noto Serif', 'Noto Sans', ...fallbacks] };
}
