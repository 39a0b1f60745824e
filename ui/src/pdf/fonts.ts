// The four TrueType fonts the receipt embeds, fetched by the renderer from
// the page's own assets the first time a document needs them.
import { Font } from '@react-pdf/renderer';

export const pdfFontFiles = [
  { family: 'Noto Sans', file: 'NotoSans-Regular.ttf', fontWeight: 400 },
  { family: 'Noto Sans', file: 'NotoSans-SemiBold.ttf', fontWeight: 600 },
  { family: 'Noto Sans', file: 'NotoSans-Bold.ttf', fontWeight: 700 },
  { family: 'Noto Serif', file: 'NotoSerif-Bold.ttf', fontWeight: 700 },
] as const;

/** Where the page serves them (the shell's embedded assets). */
export const pdfFontBasePath = '/fonts/';

let registered = false;

/** Registers both families under `basePath` (which ends with "/"). */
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
  // Names, numbers and service lines wrap at spaces only: a receipt with a
  // client's name split by a hyphen the client never wrote reads as a typo.
  Font.registerHyphenationCallback((word) => [word]);
}

/** The page's registration, unless fonts were registered already (a test
 *  points the renderer at font files on disk). */
export function ensurePdfFonts(): void {
  if (!registered) registerPdfFonts(pdfFontBasePath);
}
