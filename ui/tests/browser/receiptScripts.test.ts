// A receipt prints a client's name as typed, in every script of India: each
// row is saved through the detail's "Save PDF" in the built page and read
// back with poppler-utils. Every font the file uses is embedded, the only
// fallback fonts in it (and fetched by the page) are those of its script,
// and the text layer holds the letters of the name and the service (their
// order inside a shaped cluster may differ). A character no font holds
// prints as the missing-glyph box of an embedded font. Three rows are also
// compared by pixels with a reference of the name's line (references/),
// which was checked against HarfBuzz's shaping of the same font: a mark or a
// dot put in the wrong place shows there and in no text. Their pages are
// kept under build/receipt-pages for a person to look at.
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { inspectPdfFile, renderPage, renderRegion } from '../support/pdf';
import { decodePng } from '../support/png';
import { servedPaths, sharePageSession, type Session } from './harness';
import { fresh, keepPage, seed, showDetail } from './receiptsSupport';

let session: Session;
sharePageSession((opened) => (session = opened));

interface ScriptCase {
  script: string;
  name: string;
  service: string;
  /** The file stem of the fallback family that must print it (none: the receipt's own fonts). */
  stem?: string;
  /** Compared by pixels with references/name-<reference>.png. */
  reference?: string;
}

const cases: ScriptCase[] = [
  { script: 'Latin', name: 'Meenakshi Raghavan', service: 'GST Return filing fee' },
  { script: 'Devanagari', name: 'राजेश कुमार शर्मा', service: 'आयकर रिटर्न शुल्क' },
  { script: 'Bengali', name: 'সুব্রত চক্রবর্তী', service: 'আয়কর রিটার্ন', stem: 'NotoSansBengali', reference: 'bengali' },
  { script: 'Bengali (Assamese)', name: 'ৰাজীৱ বৰুৱা', service: 'আয়কৰ ৰিটাৰ্ণ', stem: 'NotoSansBengali' },
  { script: 'Gurmukhi', name: 'ਹਰਪ੍ਰੀਤ ਸਿੰਘ', service: 'ਆਮਦਨ ਕਰ ਰਿਟਰਨ', stem: 'NotoSansGurmukhi' },
  { script: 'Gujarati', name: 'કિશોર ત્રિવેદી', service: 'આવકવેરા રિટર્ન', stem: 'NotoSansGujarati' },
  { script: 'Odia', name: 'ପ୍ରଦୀପ୍ତ ମହାପାତ୍ର', service: 'ଆୟକର ରିଟର୍ଣ୍ଣ', stem: 'NotoSansOriya' },
  { script: 'Tamil', name: 'சுப்பிரமணியம் கோபாலகிருஷ்ணன்', service: 'வருமான வரி தாக்கல்', stem: 'NotoSansTamil' },
  { script: 'Telugu', name: 'వెంకటేశ్వర రావు', service: 'ఆదాయపు పన్ను రిటర్న్', stem: 'NotoSansTelugu' },
  { script: 'Kannada', name: 'ಶ್ರೀನಿವಾಸ ಕೃಷ್ಣಮೂರ್ತಿ', service: 'ಆದಾಯ ತೆರಿಗೆ ರಿಟರ್ನ್', stem: 'NotoSansKannada' },
  // The chillus typed as a letter, a virama and a zero-width joiner (as older
  // keyboards write them) print as the letters of their own (ൻ, ർ).
  { script: 'Malayalam', name: 'ഉണ്ണികൃഷ്ണന്\u200d കൊച്ചുനായര്\u200d', service: 'ആദായ നികുതി റിട്ടേൺ', stem: 'NotoSansMalayalam', reference: 'malayalam' },
  { script: 'Arabic (Urdu)', name: 'محمد عمران قریشی', service: 'انکم ٹیکس ریٹرن', stem: 'NotoNaskhArabic', reference: 'urdu' },
  { script: 'Arabic (Sindhi)', name: 'شاهه عبداللطيف ڀٽائي', service: 'آمدني ٽيڪس', stem: 'NotoNaskhArabic' },
  { script: 'Arabic (Kashmiri)', name: 'غلام نبی ڈار', service: 'کٲشُر ژٕ ۄ', stem: 'NotoNaskhArabic' },
  // An emoji and Ol Chiki: no embedded font holds them.
  { script: 'none (emoji, Ol Chiki)', name: 'Farhan 🙂 ᱥᱟᱱᱛᱟᱲᱤ', service: 'GST Return filing fee' },
];

const ownFonts = ['NotoSans-Bold', 'NotoSans-Regular', 'NotoSans-SemiBold', 'NotoSerif-Bold'];
const fallbackFont = /^\/fonts\/(Noto(?:Sans|Naskh)(?!-)\w+)-\w+\.ttf$/;

/** How often each character outside the Latin script (and blanks) occurs in
 *  `text`, in canonical decomposition: the same for a shaped cluster read
 *  back in another order. */
function foreignLetters(text: string): Record<string, number> {
  const counts: Record<string, number> = {};
  for (const c of text.normalize('NFD')) {
    if (/[\p{Script=Latin}\p{Script=Common}]/u.test(c) && !/\p{Extended_Pictographic}/u.test(c)) continue;
    // The joiners shape the letters around them and are no letters themselves.
    if (c === '\u200c' || c === '\u200d') continue;
    counts[c] = (counts[c] ?? 0) + 1;
  }
  return counts;
}

/** The page's text in the order it was drawn, which keeps the marks that
 *  the reading-order layout sets apart on lines of their own. */
const rawText = (file: string) => execFileSync('pdftotext', ['-raw', file, '-'], { encoding: 'utf8' });

/** Of the pixels inked in either of two grey pictures of the same size, the
 *  share that differs clearly: a dot or a mark moved by a fraction of a
 *  letter shows, where the page's white would hide it. */
function inkDifference(actual: Buffer, reference: Buffer): number {
  const a = decodePng(actual);
  const b = decodePng(reference);
  expect([a.width, a.height], 'the picture size').toEqual([b.width, b.height]);
  let inked = 0;
  let differing = 0;
  for (let i = 0; i < a.data.length; i += a.channels) {
    if (a.data[i] < 128 || b.data[i] < 128) inked += 1;
    if (Math.abs(a.data[i] - b.data[i]) > 64) differing += 1;
  }
  return inked === 0 ? 1 : differing / inked;
}

const referenceDir = join(import.meta.dirname, 'references');

describe('a receipt in each script of India', () => {
  it.each(cases)('$script: embedded fonts, its own shapes, its letters in the text layer', async ({ script, name, service, stem, reference }) => {
    const page = await fresh(session);
    servedPaths.length = 0;
    const receipt = await seed(session, { client_name: name, service_description: service, amount: 1500 });
    await showDetail(page, receipt.receipt_number);
    const path = join(mkdtempSync(join(tmpdir(), 'quorvi-save-')), 'receipt.pdf');
    session.platform.answer('plugin:dialog|save', path);
    session.platform.answer('plugin:opener|open_path', null);
    await page.getByRole('button', { name: 'Save PDF', exact: true }).click();
    await expect.poll(() => page.getByTestId('detail-message').innerText()).toBe(`Saved to ${path}`);
    const pdf = inspectPdfFile(path);
    const kept = keepPage(`script-${script.replace(/\W+/g, '-').replace(/-$/, '').toLowerCase()}`);
    copyFileSync(path, `${kept}.pdf`);
    renderPage(path, kept);

    expect(pdf.fonts.filter((font) => !font.embedded), 'fonts the file does not carry').toEqual([]);
    const fallbacks = [...new Set(pdf.embeddedFonts.filter((font) => !ownFonts.includes(font)))].sort();
    // The name prints in weight 600, the service in 400.
    expect(fallbacks).toEqual(stem ? [`${stem}-Regular`, `${stem}-SemiBold`] : []);
    // Only the fallback family that the texts need was fetched.
    const fetched = new Set(servedPaths.map((p) => fallbackFont.exec(p)?.[1]).filter((family) => family !== undefined));
    expect([...fetched]).toEqual(stem ? [stem] : []);

    // No other text of the page is written in these scripts, so the page
    // holds exactly the name's and the service's letters of them; their
    // Latin words come back as typed.
    expect(foreignLetters(rawText(path)), 'the letters outside the Latin script').toEqual(foreignLetters(name + service));
    for (const word of `${name} ${service}`.split(/\s+/).filter((w) => /^[\p{Script=Latin}\p{Script=Common}]+$/u.test(w))) {
      expect(pdf.squeezed, word).toContain(word);
    }

    if (reference) {
      // The name's line, from the left margin: its words' top edge places it.
      const nameLetters = new Set([...name.replace(/\s/g, '')]);
      const top = Math.min(...pdf.words.filter((w) => [...w.text].some((c) => nameLetters.has(c))).map((w) => w.yMin));
      const shot = renderRegion(path, `${kept}-name`, { x: 48, y: top - 6, width: 300, height: 32 });
      const want = join(referenceDir, `name-${reference}.png`);
      if (process.env.QUORVI_WRITE_REFERENCES === '1') copyFileSync(shot, want);
      expect(existsSync(want), `the reference ${want}`).toBe(true);
      expect(inkDifference(readFileSync(shot), readFileSync(want)), `inked pixels unlike ${want} (see ${shot})`).toBeLessThan(0.02);
    }
  });
});
