// Copies the four TrueType fonts the receipt PDFs embed into dist/fonts under
// the fixed names the PDF document registers them by.
import { copyFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const ui = join(dirname(fileURLToPath(import.meta.url)), '..');
const fonts = [
  ['@expo-google-fonts/noto-sans/400Regular/NotoSans_400Regular.ttf', 'NotoSans-Regular.ttf'],
  ['@expo-google-fonts/noto-sans/600SemiBold/NotoSans_600SemiBold.ttf', 'NotoSans-SemiBold.ttf'],
  ['@expo-google-fonts/noto-sans/700Bold/NotoSans_700Bold.ttf', 'NotoSans-Bold.ttf'],
  ['@expo-google-fonts/noto-serif/700Bold/NotoSerif_700Bold.ttf', 'NotoSerif-Bold.ttf'],
];
const out = join(process.env.QUORVI_PAGE_OUT_DIR || join(ui, 'dist'), 'fonts');
mkdirSync(out, { recursive: true });
for (const [from, to] of fonts) {
  copyFileSync(join(ui, 'node_modules', from), join(out, to));
}
