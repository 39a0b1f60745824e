// Copies the TrueType fonts the receipt PDFs embed into dist/fonts under the
// fixed names the PDF document registers them by: the receipt's own four and
// the fallback families of the other scripts (src/pdf/fallbackFonts.json), in
// the three weights the document prints in.
import { copyFileSync, mkdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const ui = join(dirname(fileURLToPath(import.meta.url)), '..');

/** [file below node_modules, name in dist/fonts] of every PDF font. */
export function pdfFontSources() {
  const fonts = [
    ['@expo-google-fonts/noto-sans/400Regular/NotoSans_400Regular.ttf', 'NotoSans-Regular.ttf'],
    ['@expo-google-fonts/noto-sans/600SemiBold/NotoSans_600SemiBold.ttf', 'NotoSans-SemiBold.ttf'],
    ['@expo-google-fonts/noto-sans/700Bold/NotoSans_700Bold.ttf', 'NotoSans-Bold.ttf'],
    ['@expo-google-fonts/noto-serif/700Bold/NotoSerif_700Bold.ttf', 'NotoSerif-Bold.ttf'],
  ];
  const fallbacks = JSON.parse(readFileSync(join(ui, 'src', 'pdf', 'fallbackFonts.json'), 'utf8'));
  for (const font of fallbacks) {
    for (const [weight, name] of [[400, 'Regular'], [600, 'SemiBold'], [700, 'Bold']]) {
      fonts.push([`${font.package}/${weight}${name}/${font.stem}_${weight}${name}.ttf`, `${font.stem}-${name}.ttf`]);
    }
  }
  return fonts;
}

/** Copies every PDF font into `out`. */
export function copyPdfFonts(out) {
  mkdirSync(out, { recursive: true });
  for (const [from, to] of pdfFontSources()) {
    copyFileSync(join(ui, 'node_modules', from), join(out, to));
  }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  copyPdfFonts(join(process.env.QUORVI_PAGE_OUT_DIR || join(ui, 'dist'), 'fonts'));
}
