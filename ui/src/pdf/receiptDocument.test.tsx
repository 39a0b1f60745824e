// The receipt document rendered to real PDF bytes and read back with
// poppler-utils: what prints under which flags, the metadata, the fonts, and
// where the blocks sit on the A4 page. The style details that text cannot
// show (stamp colours, the signature image box) are read from the tree.
import { isValidElement, type ReactElement, type ReactNode } from 'react';
import { beforeAll, describe, expect, it } from 'vitest';
import { hasVoidMark, inspectPdf, pdfFontFolder, squeeze, wordsNamed, type PdfReport } from '../../tests/support/pdf';
import type { Receipt } from '../commands';
import { defaultBusinessProfile, defaultShowFlags, defaultTemplate, type BusinessProfile, type ReceiptTemplate, type TemplateShowFlags } from '../stores';
import { receiptFixture } from '../testing/receipts';
import { registerPdfFonts } from './fonts';
import { ReceiptDocument, type ReceiptDocumentProps } from './ReceiptDocument';
import { renderReceiptBytes } from './render';
import { pdfColors } from './styles';

beforeAll(() => registerPdfFonts(pdfFontFolder()));

const receipt = receiptFixture({
  receipt_number: 'RCP-0042',
  client_name: 'Meenakshi Raghavan',
  client_contact: '98450 12345',
  service_description: 'GST Return filing fee\nQuarter ending June',
  amount: 25000.5,
  amount_in_words: 'Twenty Five Thousand Rupees and Fifty Paise Only',
  date: '2026-09-05',
});

const template = (changes: Partial<ReceiptTemplate> = {}, show: Partial<TemplateShowFlags> = {}): ReceiptTemplate => ({
  ...defaultTemplate,
  docTag: 'Money Receipt',
  ...changes,
  show: { ...defaultShowFlags(), ...show },
});

const allOff = Object.fromEntries(Object.keys(defaultShowFlags()).map((k) => [k, false])) as Partial<TemplateShowFlags>;

async function render(props: Partial<ReceiptDocumentProps> & { receipt?: Receipt } = {}): Promise<PdfReport> {
  const bytes = await renderReceiptBytes(props.receipt ?? receipt, {
    business: props.business ?? defaultBusinessProfile(),
    template: props.template ?? template(),
    pan: 'pan' in props ? props.pan : 'ABCDE1234F',
  });
  return inspectPdf(bytes);
}

// Texts (compared without blanks) that only the named block prints.
const blockTexts = {
  contactLine: '+91XXXXXXXXXX·you@example.com',
  docTag: 'MONEYRECEIPT',
  clientContact: '9845012345',
  pan: 'PAN:ABCDE1234F',
  amountWords: 'TwentyFiveThousandRupeesandFiftyPaiseOnly',
  paymentMode: 'Paymentmode:UPI',
  statusStamp: 'PAID',
  bank: 'BANKDETAILS',
  signature: 'AuthorisedSignatory',
  footer: 'Computer-generatedreceipt.',
} satisfies Record<keyof ReturnType<typeof defaultShowFlags>, string>;

// Printed whatever the flags say.
const alwaysTexts = [
  'NalvernTaxServices',
  'TAXCONSULTANT·YOURTOWN,YOURSTATE',
  'RECEIPTNO.',
  'RCP-0042',
  'DATE',
  '05-Sept-2026',
  'RECEIVEDWITHTHANKSFROM',
  'MeenakshiRaghavan',
  'TOWARDS',
  'GSTReturnfilingfee',
  'AMOUNTRECEIVED',
  '₹25,000.5',
];

describe('the page', () => {
  it('is one A4 portrait page titled with the number and the client, in the four embedded Noto fonts', async () => {
    const pdf = await render();
    expect(pdf.info['Page size']).toBe('595.28 x 841.89 pts (A4)');
    expect(pdf.info.Pages).toBe('1');
    expect(pdf.info.Title).toBe('RCP-0042 — Meenakshi Raghavan');
    expect([...pdf.embeddedFonts].sort()).toEqual(['NotoSans-Bold', 'NotoSans-Regular', 'NotoSans-SemiBold', 'NotoSerif-Bold']);
  });

  it('prints every block of the default template, the service on its own lines', async () => {
    const pdf = await render();
    for (const text of [...alwaysTexts, ...Object.values(blockTexts)]) expect(pdf.squeezed, text).toContain(text);
    expect(pdf.squeezed).toContain('ForNalvernTaxServices');
    expect(pdf.squeezed).toContain('Thankyouforyourbusiness.');
    for (const line of ['Name: ACCOUNT NAME', 'A/C No: XXXXXXXXXXXXXX', 'IFSC: XXXX0000000', 'Branch: BRANCH NAME']) {
      expect(pdf.squeezed).toContain(squeeze(line));
    }
    // The line break of the description starts a new line.
    expect(pdf.text).toMatch(/GST Return filing fee\s*\n\s*Quarter ending June/);
    expect(hasVoidMark(pdf)).toBe(false);
  });

  // The serif heading and figure fall back too: on Noto Sans for the letters
  // Noto Serif lacks (Devanagari), then on the script's own family.
  it.each([
    { name: 'शर्मा एंड एसोसिएट्स', footer: '', fonts: ['NotoSans-Bold'] },
    { name: 'চক্রবর্তী অ্যান্ড কোং', footer: 'ধন্যবাদ', fonts: ['NotoSansBengali-Bold', 'NotoSansBengali-Regular'] },
    { name: 'قریشی اینڈ کمپنی 🙂', footer: '', fonts: ['NotoNaskhArabic-Bold', 'NotoSans-Bold'] },
  ])('prints a business name in $name with embedded fonts only', async ({ name, footer, fonts }) => {
    const pdf = await render({ business: { ...defaultBusinessProfile(), name }, template: template({ footerText: footer }) });
    expect(pdf.fonts.filter((font) => !font.embedded)).toEqual([]);
    for (const font of fonts) expect(pdf.embeddedFonts).toContain(font);
  });
});

describe('show-flags', () => {
  it.each(Object.keys(blockTexts) as Array<keyof typeof blockTexts>)('%s off leaves out exactly its block', async (flag) => {
    const pdf = await render({ template: template({}, { [flag]: false }) });
    expect(pdf.squeezed).not.toContain(blockTexts[flag]);
    for (const [other, text] of Object.entries(blockTexts)) {
      if (other !== flag) expect(pdf.squeezed, other).toContain(text);
    }
  });

  it('with every flag off prints only the name, role line, meta row, client, service and amount', async () => {
    const pdf = await render({ template: template({}, allOff) });
    for (const text of alwaysTexts) expect(pdf.squeezed, text).toContain(text);
    for (const text of [...Object.values(blockTexts), 'ForNalvernTaxServices', 'Thankyou', 'UNPAID']) {
      expect(pdf.squeezed, text).not.toContain(text);
    }
  });

  it.each<[string, Partial<ReceiptTemplate>, string[], string[]]>([
    ['an empty docTag prints RECEIPT', { docTag: '' }, ['RECEIPTRECEIPTNO.'], []],
    ['an empty footer text keeps the right-hand note', { footerText: '' }, ['Computer-generatedreceipt.'], ['Thankyou']],
    ['a custom footer text', { footerText: 'Fees once paid are not refundable.' }, ['Feesoncepaidarenotrefundable.'], ['Thankyou']],
  ])('%s', async (_label, changes, present, absent) => {
    const pdf = await render({ template: template(changes) });
    for (const text of present) expect(pdf.squeezed).toContain(text);
    for (const text of absent) expect(pdf.squeezed).not.toContain(text);
  });
});

describe('the receipt and its context', () => {
  it.each<[string, Receipt, boolean, string]>([
    ['a void receipt keeps its Paid stamp under the VOID mark', { ...receipt, status: 'void' }, true, 'PAID'],
    ['an unpaid receipt is stamped Unpaid', { ...receipt, paid: false }, false, 'UNPAID'],
    ['a void unpaid receipt is stamped Unpaid under the mark', { ...receipt, status: 'void', paid: false }, true, 'UNPAID'],
  ])('%s', async (_label, printed, voidMark, stamp) => {
    const pdf = await render({ receipt: printed });
    expect(hasVoidMark(pdf)).toBe(voidMark);
    expect(pdf.squeezed).toContain(`Paymentmode:UPI${stamp}`);
    for (const text of alwaysTexts) expect(pdf.squeezed, text).toContain(text);
  });

  it.each<[string, Partial<ReceiptDocumentProps> & { receipt?: Receipt }, string[], string[]]>([
    ['no contact prints no contact line', { receipt: { ...receipt, client_contact: null } }, ['MeenakshiRaghavan'], ['9845012345']],
    ['an empty contact prints no contact line', { receipt: { ...receipt, client_contact: '' } }, [], ['9845012345']],
    ['no PAN known prints no PAN line', { pan: undefined }, [], ['PAN:']],
    ['an empty PAN prints no PAN line', { pan: '' }, [], ['PAN:']],
    [
      'an empty role and place keep the separator',
      { business: { ...defaultBusinessProfile(), role: '', place: '' } },
      ['NalvernTaxServices·+91'],
      ['TAXCONSULTANT'],
    ],
    [
      'the profile names the business and its bank',
      { business: { ...defaultBusinessProfile(), name: 'Iyer & Co.', bank: { name: 'IYER AND CO', account: '50100123', ifsc: 'HDFC0001234', branch: 'Mylapore' } } },
      ['Iyer&Co.', 'ForIyer&Co.', 'Name:IYERANDCO', 'A/CNo:50100123', 'IFSC:HDFC0001234', 'Branch:Mylapore'],
      ['Nalvern'],
    ],
  ])('%s', async (_label, props, present, absent) => {
    const pdf = await render(props);
    for (const text of present) expect(pdf.squeezed, text).toContain(text);
    for (const text of absent) expect(pdf.squeezed, text).not.toContain(text);
  });
});

describe('geometry on the page (points, origin top left)', () => {
  const pageWidth = 595.28;
  const pageHeight = 841.89;
  const near = (value: number, expected: number, tolerance = 1.5) => expect(Math.abs(value - expected)).toBeLessThanOrEqual(tolerance);

  it('keeps the content inside 52 pt side margins, centres the header and pins the footer 44 pt above the bottom', async () => {
    const pdf = await render();
    const [receiptNo] = wordsNamed(pdf, 'RCP-0042');
    near(receiptNo.xMin, 52);
    const [date] = wordsNamed(pdf, '05-Sept-2026');
    near(date.xMax, pageWidth - 52);
    const name = pdf.words.filter((w) => ['Nalvern', 'Tax', 'Services'].includes(w.text) && w.yMax < 100);
    near((Math.min(...name.map((w) => w.xMin)) + Math.max(...name.map((w) => w.xMax))) / 2, pageWidth / 2, 2);
    // The business name opens the page just under the 48 pt top padding.
    near(Math.min(...name.map((w) => w.yMin)), 48, 6);
    const [note] = wordsNamed(pdf, 'receipt.');
    near(note.xMax, pageWidth - 52);
    // The footer row's line box ends at the pinned bottom edge.
    near(pageHeight - note.yMax, 44, 4);
    const [thanks] = wordsNamed(pdf, 'Thank');
    near(thanks.xMin, 52);
  });

  it('stacks the blocks in the document order', async () => {
    const pdf = await render();
    const top = (text: string) => {
      const found = wordsNamed(pdf, text);
      expect(found.length, text).toBeGreaterThan(0);
      return found[0].yMin;
    };
    // Words with no letter spacing, which pdftotext keeps whole.
    const order = ['Nalvern', '+91', 'RCP-0042', 'Meenakshi', '98450', 'PAN:', 'GST', 'Quarter', 'Twenty', 'Payment', 'Authorised', 'Computer-generated'];
    const tops = order.map(top);
    expect(tops).toEqual([...tops].sort((a, b) => a - b));
  });

  it('wraps the amount in words within 300 pt and keeps the figure at the right of the box', async () => {
    const words = 'Ninety Nine Lakh Ninety Nine Thousand Nine Hundred Ninety Nine Rupees and Ninety Nine Paise Only';
    const pdf = await render({ receipt: { ...receipt, amount: 9999999.99, amount_in_words: words } });
    const spelled = pdf.words.filter((w) => w.yMin > 300 && words.split(' ').includes(w.text));
    // The words start inside the box: 52 margin, 1 border, 16 padding.
    near(Math.min(...spelled.map((w) => w.xMin)), 69);
    expect(Math.max(...spelled.map((w) => w.xMax))).toBeLessThanOrEqual(69 + 300);
    expect(new Set(spelled.map((w) => Math.round(w.yMin))).size).toBeGreaterThan(1);
    const [figure] = wordsNamed(pdf, '₹99,99,999.99');
    near(figure.xMax, pageWidth - 69, 3);
  });
});

// The element tree, for the style values the text cannot show.
type Element = ReactElement<{ style?: unknown; children?: ReactNode; src?: string }>;

function flatStyle(style: unknown): Record<string, unknown> {
  if (Array.isArray(style)) return Object.assign({}, ...style.map(flatStyle));
  return (style as Record<string, unknown> | undefined) ?? {};
}

function elements(node: ReactNode): Element[] {
  if (Array.isArray(node)) return node.flatMap(elements);
  if (!isValidElement(node)) return [];
  const element = node as Element;
  return [element, ...elements(element.props.children)];
}

function textOf(element: Element): string {
  const children = element.props.children;
  return (Array.isArray(children) ? children : [children]).filter((c) => typeof c === 'string').join('');
}

const tree = (props: Partial<ReceiptDocumentProps> = {}) => elements(ReceiptDocument({ receipt, template: template(), ...props }));
const styleOfText = (all: Element[], text: string) => flatStyle(all.find((e) => textOf(e) === text)?.props.style);
const png = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
const withSignature = (signature: string, signatureHeight: number): BusinessProfile => ({ ...defaultBusinessProfile(), signature, signatureHeight });

describe('per-receipt styles', () => {
  const maroon = template({ accent: '#6b1f2a' });

  it('draws the name, the double rule, the amount box and the figure in the template accent', () => {
    const all = tree({ template: maroon });
    expect(styleOfText(all, 'Nalvern Tax Services').color).toBe('#6b1f2a');
    expect(styleOfText(all, '₹25,000.5').color).toBe('#6b1f2a');
    const boxes = all.map((e) => flatStyle(e.props.style));
    expect(boxes.find((st) => st.height === 4)).toMatchObject({ borderTopColor: '#6b1f2a', borderBottomColor: '#6b1f2a', borderTopWidth: 2, borderBottomWidth: 0.75 });
    expect(boxes.find((st) => st.padding === 16)).toMatchObject({ borderColor: '#6b1f2a', borderWidth: 1 });
  });

  it.each<[string, boolean, string]>([
    ['paid: the accent', true, '#6b1f2a'],
    ['unpaid: the unpaid red', false, pdfColors.unpaid],
  ])('colours the stamp border and text when %s', (_label, paid, colour) => {
    const all = tree({ template: maroon, receipt: { ...receipt, paid } });
    const stampText = all.find((e) => textOf(e) === (paid ? 'Paid' : 'Unpaid'));
    expect(flatStyle(stampText?.props.style).color).toBe(colour);
    const stamp = all.find((e) => elements(e.props.children).includes(stampText as Element) && flatStyle(e.props.style).transform);
    expect(flatStyle(stamp?.props.style)).toMatchObject({ borderColor: colour, transform: 'rotate(-6deg)', opacity: 0.85 });
  });

  it.each<[string, BusinessProfile, number | null, number]>([
    ['an image at its stored height', withSignature(png, 50), 50, 4],
    ['a height of 0 gives 36', withSignature(png, 0), 36, 4],
    ['no image: the line sits 42 below', withSignature('', 36), null, 42],
    ['a signature that is no image data URL is ignored', withSignature('https://example.com/sig.png', 36), null, 42],
  ])('signature: %s', (_label, business, imageHeight, lineGap) => {
    const all = tree({ business });
    const image = all.find((e) => typeof e.props.src === 'string');
    if (imageHeight === null) {
      expect(image).toBeUndefined();
    } else {
      expect(flatStyle(image?.props.style)).toMatchObject({ height: imageHeight, maxWidth: 170, marginTop: 8, objectFit: 'contain' });
    }
    const line = all.find((e) => elements(e.props.children).some((c) => textOf(c) === 'Authorised Signatory') && flatStyle(e.props.style).width === 160);
    expect(flatStyle(line?.props.style).marginTop).toBe(lineGap);
  });

  it('draws the VOID mark first, under everything else, and only on a void receipt', () => {
    const page = (printed: Receipt) => ReceiptDocument({ receipt: printed, template: template() }).props.children as Element;
    const [first] = elements(page({ ...receipt, status: 'void' }).props.children);
    expect(textOf(first)).toBe('VOID');
    expect(flatStyle(first.props.style)).toMatchObject({ position: 'absolute', top: 300, left: 90, fontSize: 90, color: '#c0392b', opacity: 0.14, transform: 'rotate(-24deg)' });
    expect(elements(page(receipt).props.children).some((e) => textOf(e) === 'VOID')).toBe(false);
  });

  it('embeds the signature image in the PDF only when there is one', async () => {
    expect((await render({ business: withSignature(png, 36) })).imageCount).toBe(1);
    expect((await render({ business: withSignature('', 36) })).imageCount).toBe(0);
  });
});
