// The templates screen in the built page against the real core: the preview
// receipt, what the switches and fields do to the rendered PDF (read back as
// text from the address the preview draws), copying, choosing, deleting and
// the template used for printing, the preview's pause and its time, and
// screenshots in light and dark.
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { inspectPdfFile } from '../support/pdf';
import { pixelDistance } from '../support/png';
import { expectShot, screenshotDir, Session, sharePageSession } from './harness';
import { markShown, previewBox, released, shownAddress } from './previewSupport';
import { fresh, nav, ok, row, seed, showList, shownPdf } from './receiptsSupport';

let session: Session;
sharePageSession((opened) => (session = opened));

const preview = (page: Page) => previewBox(page, 'Template preview');
const button = (page: Page, name: string) => page.getByRole('button', { name, exact: true });
const field = (page: Page, label: string) => page.getByLabel(label, { exact: true });
const status = (page: Page) => page.getByTestId('template-status');
const listed = (page: Page) => page.getByTestId('template-list').locator('button');
const listEntry = (page: Page, name: string) => page.getByTestId('template-list').locator('button', { hasText: name });
const swatches = (page: Page) => page.getByText('Accent colour', { exact: true }).locator('xpath=following-sibling::div[1]/button');
const flagSwitch = (page: Page, label: string) => page.locator('label', { hasText: label }).locator('input[type="checkbox"]');

interface StoredTemplate {
  id: string;
  name: string;
  accent: string;
  docTag: string;
  footerText: string;
  show: Record<string, boolean>;
}

const storeTemplates = (templates: unknown[], activeId?: string) =>
  Promise.all([
    ok(session, 'set_setting', { key: 'pdf_templates', value: JSON.stringify(templates) }),
    activeId === undefined ? null : ok(session, 'set_setting', { key: 'pdf_active_template', value: activeId }),
  ]);
const storedTemplates = async () => JSON.parse((await ok<string | null>(session, 'get_setting', { key: 'pdf_templates' })) ?? '[]') as StoredTemplate[];
const storedActiveId = () => ok<string | null>(session, 'get_setting', { key: 'pdf_active_template' });

/** Shows the screen through the navigation and waits for its first preview. */
async function showTemplates(page: Page): Promise<void> {
  await nav(page, 'Templates').click();
  await page.getByRole('heading', { name: 'Templates' }).waitFor();
  await shownAddress(page, 'Template preview');
}

/** The text of the preview shown now, blanks removed. */
async function previewText(page: Page): Promise<string> {
  return (await shownPdf(page, 'Template preview')).squeezed;
}

/** Runs `change`, waits until a newer preview replaces the one shown, and
 *  gives the new preview's text. */
async function afterChange(page: Page, change: () => Promise<void>): Promise<string> {
  await markShown(page, 'Template preview');
  await change();
  return previewText(page);
}

const threeTemplates = [
  { id: 'classic', name: 'Classic', accent: '#0b5c40', docTag: 'RECEIPT', footerText: 'Thank you for your business.' },
  { id: 'fee', name: 'Fee slip', accent: '#6b1f2a', docTag: 'FEE RECEIPT', footerText: 'With thanks.', show: { bank: false } },
  { id: 'plain', name: 'Plain', accent: '#123456', docTag: '', footerText: '' },
];

function dateLabel(date: Date): string {
  const months = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sept', 'Oct', 'Nov', 'Dec'];
  return `${String(date.getDate()).padStart(2, '0')}-${months[date.getMonth()]}-${date.getFullYear()}`;
}

describe('the preview receipt', () => {
  it('with no receipts on record shows the sample for ₹2,500 by UPI dated today', async () => {
    const page = await fresh(session);
    await showTemplates(page);
    const text = await previewText(page);
    for (const part of ['RCP-0042', '₹2,500', 'TwoThousandFiveHundredRupeesOnly', 'Paymentmode:UPI', dateLabel(new Date()), 'PAID']) {
      expect(text, part).toContain(part);
    }
  });

  it('with receipts shows the newest active one, passing over a newer void one', async () => {
    const page = await fresh(session);
    await seed(session, { client_name: 'Meenakshi Raghavan', amount: 1800, date: '2026-10-05' });
    await seed(session, { client_name: 'Farhan Qureshi', amount: 1200.5, date: '2026-11-02', payment_mode: 'Bank Transfer', paid: false });
    const voided = await seed(session, { client_name: 'Kavya Menon', amount: 800, date: '2026-12-01' });
    await ok(session, 'void_receipt', { id: voided.id });
    await showTemplates(page);
    // The sample may show first, until the receipts list answers.
    await expect.poll(async () => (await previewText(page)).includes('RCP-0002')).toBe(true);
    const text = await previewText(page);
    for (const part of ['FarhanQureshi', '₹1,200.5', 'Paymentmode:BankTransfer', '02-Nov-2026', 'UNPAID']) expect(text, part).toContain(part);
    expect(text).not.toContain('RCP-0042');
    expect(text).not.toContain('KavyaMenon');
  });
});

describe('what the editor does to the document', () => {
  it('the PAN switch prints the sample PAN for a client with none on file, and hides it when off', async () => {
    const page = await fresh(session);
    await seed(session, { client_name: 'Farhan Qureshi', amount: 1200 });
    await showTemplates(page);
    await expect.poll(async () => (await previewText(page)).includes('FarhanQureshi')).toBe(true);
    expect(await previewText(page)).toContain('PAN:ABCDE1234F');
    const shown = await shownAddress(page, 'Template preview');

    const off = await afterChange(page, () => page.getByText('Client PAN', { exact: true }).click());
    expect(await flagSwitch(page, 'Client PAN').isChecked()).toBe(false);
    expect(off).toContain('FarhanQureshi');
    expect(off).not.toContain('PAN:');
    // The address it replaced is given back.
    expect(await released(page, shown)).toBe(true);

    expect(await afterChange(page, () => page.getByText('Client PAN', { exact: true }).click())).toContain('PAN:ABCDE1234F');
  });

  it('the document label shows capitals as typed, an emptied one prints RECEIPT, and saving stores it', async () => {
    const page = await fresh(session);
    await showTemplates(page);
    expect(await button(page, 'Save template').isDisabled()).toBe(true);
    expect(await field(page, 'Document label').getAttribute('placeholder')).toBe('RECEIPT');

    const typed = await afterChange(page, async () => {
      await field(page, 'Document label').fill('');
      await field(page, 'Document label').pressSequentially('fee slip');
    });
    expect(await field(page, 'Document label').inputValue()).toBe('FEE SLIP');
    // Between the header's contact line and the meta row.
    expect(typed).toContain('you@example.comFEESLIPRECEIPTNO.');
    expect(await status(page).innerText()).toBe('Unsaved changes');
    expect(await button(page, 'Save template').isEnabled()).toBe(true);

    const emptied = await afterChange(page, () => field(page, 'Document label').fill(''));
    expect(emptied).not.toContain('FEESLIP');
    expect(emptied).toContain('you@example.comRECEIPTRECEIPTNO.');

    // A nameless template would be dropped by the next load, so it cannot be saved.
    await field(page, 'Name').fill('');
    expect(await button(page, 'Save template').isDisabled()).toBe(true);
    await field(page, 'Name').fill('Classic');
    await button(page, 'Save template').click();
    await expect.poll(() => status(page).innerText()).toBe('Saved.');
    expect(await button(page, 'Save template').isDisabled()).toBe(true);
    expect(await storedTemplates()).toMatchObject([{ id: 'default', name: 'Classic', docTag: '' }]);
  });

  it('a stored accent that is no preset shows a sixth ringed "Custom" swatch, gone once a preset is chosen', async () => {
    const page = await fresh(session);
    await storeTemplates(threeTemplates, 'plain');
    await showTemplates(page);
    const names = await swatches(page).evaluateAll((all) => all.map((b) => `${b.getAttribute('title')}:${b.getAttribute('aria-pressed')}`));
    expect(names).toEqual(['Ledger green:false', 'Ink blue:false', 'Maroon:false', 'Charcoal:false', 'Sepia:false', 'Custom:true']);
    const ring = (name: string) => page.getByRole('button', { name, exact: true }).evaluate((b) => getComputedStyle(b).borderTopColor);
    const mint = await page.evaluate(() => {
      const probe = document.body.appendChild(document.createElement('span'));
      probe.style.color = 'var(--t-mint)';
      const colour = getComputedStyle(probe).color;
      probe.remove();
      return colour;
    });
    expect(await ring('Custom')).toBe(mint);
    expect(await ring('Maroon')).toBe('rgba(0, 0, 0, 0)');
    expect(await page.getByRole('button', { name: 'Custom' }).evaluate((b) => getComputedStyle(b).backgroundColor)).toBe('rgb(18, 52, 86)');

    await page.getByRole('button', { name: 'Maroon', exact: true }).click();
    expect(await swatches(page).count()).toBe(5);
    expect(await page.getByRole('button', { name: 'Maroon', exact: true }).getAttribute('aria-pressed')).toBe('true');
  });
});

// The switches in the order they are drawn: the key each sets, its label, its hint.
const whatPrints: Array<[string, string, string]> = [
  ['contactLine', 'Header contact line', 'Your phone / email under the name'],
  ['docTag', 'Document label', 'The RECEIPT line under the rule'],
  ['clientContact', 'Client contact', 'Phone/email under the client name'],
  ['pan', 'Client PAN', 'Printed when the person has a PAN on file'],
  ['statusStamp', 'Paid/Unpaid stamp', 'Rubber-stamp mark beside the payment line'],
  ['amountWords', 'Amount in words', '“Two Thousand Five Hundred Rupees Only”'],
  ['paymentMode', 'Payment mode', 'Cash / UPI / Bank Transfer line'],
  ['bank', 'Bank details box', 'Your account details in the footer'],
  ['signature', 'Signature block', '“Authorised Signatory” line'],
  ['footer', 'Footer strip', 'Thank-you line at the bottom edge'],
];

/** The switches under "What prints" as drawn: label, hint, whether the hint
 *  stands under its label, and whether the switch is on. */
const switchRows = (page: Page) => page.locator('h2', { hasText: 'What prints' }).locator('xpath=following-sibling::div[1]/label');
const drawnSwitches = (page: Page) =>
  switchRows(page).evaluateAll((rows) =>
      rows.map((row) => {
        const [label, hint] = [...row.querySelectorAll(':scope > span:first-child > span')] as HTMLElement[];
        const under = hint.getBoundingClientRect().top >= label.getBoundingClientRect().bottom - 0.5;
        return [label.textContent, hint.textContent, under, (row.querySelector('input') as HTMLInputElement).checked];
      }),
    );

describe('what prints', () => {
  it('ten switches in their order, each label over its hint, all on for the default template', async () => {
    const page = await fresh(session);
    await showTemplates(page);
    expect(await drawnSwitches(page)).toEqual(whatPrints.map(([, label, hint]) => [label, hint, true, true]));
  });

  it.each(whatPrints)('"%s" is the switch "%s": it sets that flag alone', async (key, label) => {
    const page = await fresh(session);
    await showTemplates(page);
    const before = (await storedTemplates())[0]?.show ?? Object.fromEntries(whatPrints.map(([k]) => [k, true]));
    await switchRows(page).filter({ has: page.getByText(label, { exact: true }) }).click();
    await button(page, 'Save template').click();
    await expect.poll(() => status(page).innerText()).toBe('Saved.');
    const show = (await storedTemplates())[0].show;
    expect(show).toEqual({ ...before, [key]: !before[key] });
    const drawn = await drawnSwitches(page);
    expect(drawn.map((row) => row[3])).toEqual(whatPrints.map(([k]) => show[k]));
  });
});

describe('the template list', () => {
  it('"New template" copies the edited template with its unsaved changes, while the original stays as stored', async () => {
    const page = await fresh(session);
    await showTemplates(page);
    await field(page, 'Document label').fill('INVOICE');
    await page.getByText('Bank details box', { exact: true }).click();
    await button(page, 'New template').click();

    await expect.poll(() => listed(page).allInnerTexts()).toEqual(['Classic', 'Classic copy']);
    expect(await listEntry(page, 'Classic copy').getAttribute('aria-current')).toBe('true');
    expect(await field(page, 'Name').inputValue()).toBe('Classic copy');
    expect(await field(page, 'Document label').inputValue()).toBe('INVOICE');
    expect(await status(page).innerText()).toBe('');
    expect(await button(page, 'Save template').isDisabled()).toBe(true);

    const [original, copy] = await storedTemplates();
    expect(original).toMatchObject({ id: 'default', name: 'Classic', docTag: 'RECEIPT', show: { bank: true } });
    expect(copy).toMatchObject({ name: 'Classic copy', docTag: 'INVOICE', accent: '#0b5c40', show: { bank: false, pan: true } });
    expect(copy.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    // The copy is not the one used for printing, so it offers the star.
    expect(await button(page, 'Use for printing').count()).toBe(1);

    await listEntry(page, 'Classic').first().click();
    expect(await field(page, 'Document label').inputValue()).toBe('RECEIPT');
    expect(await flagSwitch(page, 'Bank details box').isChecked()).toBe(true);
  });

  it('choosing another template while dirty drops the changes without a question', async () => {
    const page = await fresh(session);
    await storeTemplates(threeTemplates, 'classic');
    await showTemplates(page);
    await field(page, 'Name').fill('Renamed');
    expect(await listEntry(page, 'Classic').count()).toBe(1); // the list shows what is stored
    expect(await status(page).innerText()).toBe('Unsaved changes');

    await listEntry(page, 'Fee slip').click();
    expect(await field(page, 'Name').inputValue()).toBe('Fee slip');
    expect(await field(page, 'Document label').inputValue()).toBe('FEE RECEIPT');
    expect(await flagSwitch(page, 'Bank details box').isChecked()).toBe(false);
    expect(await status(page).innerText()).toBe('');
    expect(await button(page, 'Save template').isDisabled()).toBe(true);

    await listEntry(page, 'Classic').click();
    expect(await field(page, 'Name').inputValue()).toBe('Classic');
    expect(session.platform.calls.filter((c) => c.name === 'plugin:dialog|message')).toEqual([]);
    expect((await storedTemplates()).map((t) => t.name)).toEqual(['Classic', 'Fee slip', 'Plain']);
  });

  it('deleting the active template asks first, makes the first remaining one active, and the trash goes with one left', async () => {
    const page = await fresh(session);
    await storeTemplates(threeTemplates, 'fee');
    await showTemplates(page);
    const starred = () => page.getByTestId('template-list').locator('button:has([title="Default for printing"])').allInnerTexts();
    expect(await starred()).toEqual(['Fee slip']);
    expect(await button(page, 'Use for printing').count()).toBe(0);

    session.platform.answer('plugin:dialog|message', 'No', 'Yes');
    await button(page, 'Delete template').click();
    await expect.poll(() => session.platform.calls.filter((c) => c.name === 'plugin:dialog|message').length).toBe(1);
    expect(await listed(page).allInnerTexts()).toEqual(['Classic', 'Fee slip', 'Plain']);

    await button(page, 'Delete template').click();
    await expect.poll(() => listed(page).allInnerTexts()).toEqual(['Classic', 'Plain']);
    const asked = session.platform.calls.filter((c) => c.name === 'plugin:dialog|message');
    expect(asked[1].args).toEqual({ message: 'Delete the “Fee slip” template?', title: 'Delete template', kind: 'warning', buttons: 'YesNo' });
    await expect.poll(() => starred()).toEqual(['Classic']);
    expect(await storedActiveId()).toBe('classic');
    expect((await storedTemplates()).map((t) => t.id)).toEqual(['classic', 'plain']);
    await expect.poll(() => field(page, 'Name').inputValue()).toBe('Classic');

    // Deleting one that is not active leaves the active id alone.
    await listEntry(page, 'Plain').click();
    session.platform.answer('plugin:dialog|message', 'Yes');
    await button(page, 'Delete template').click();
    await expect.poll(() => listed(page).allInnerTexts()).toEqual(['Classic']);
    expect(await storedActiveId()).toBe('classic');
    expect(await button(page, 'Delete template').count()).toBe(0);
  });

  it('"Use for printing" moves the star, and receipts saved from the list use that template', async () => {
    const page = await fresh(session);
    const receipt = await seed(session, { client_name: 'Farhan Qureshi', amount: 1200 });
    await storeTemplates(threeTemplates, 'classic');
    await showTemplates(page);
    await listEntry(page, 'Fee slip').click();
    await field(page, 'Footer line').fill('Unsaved footer');
    await button(page, 'Use for printing').click();
    await expect.poll(() => status(page).innerText()).toBe('Now the default for printing.');
    expect(await storedActiveId()).toBe('fee');
    expect(await button(page, 'Use for printing').count()).toBe(0);
    // The star does not save the edit.
    expect((await storedTemplates())[1].footerText).toBe('With thanks.');

    await showList(page);
    const path = join(mkdtempSync(join(tmpdir(), 'quorvi-save-')), 'fee.pdf');
    session.platform.answer('plugin:dialog|save', path);
    await row(page, receipt.receipt_number).hover();
    await row(page, receipt.receipt_number).getByRole('button', { name: 'Save PDF' }).click();
    await page.getByText(`Saved to ${path}`).waitFor();
    const saved = inspectPdfFile(path).squeezed;
    expect(saved).toContain('FEERECEIPT');
    expect(saved).toContain('Withthanks.');
    expect(saved).not.toContain('BANKDETAILS');
  });
});

describe('the preview while typing', () => {
  /** Types `text` into the document label from inside the page, one
   *  character every `gap` ms, and notes (as epoch ms) when the last key
   *  went in, when the first new PDF address was made, when the box put in
   *  the pages drawn from it and the frame after, and how many addresses came. */
  const typeAndTime = (page: Page, text: string, gap: number) =>
    page.evaluate(
      async ({ text, gap }) => {
        const input = document.querySelector<HTMLInputElement>('input[placeholder="RECEIPT"]');
        const box = document.querySelector('[role="img"][aria-label="Template preview"]');
        if (!input || !box) throw new Error('no document label field or preview');
        const now = () => performance.timeOrigin + performance.now();
        const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')?.set;
        const make = URL.createObjectURL;
        let renders = 0;
        let address = 0;
        URL.createObjectURL = (object) => {
          if (object instanceof Blob && object.type === 'application/pdf') {
            renders += 1;
            if (renders === 1) address = now();
          }
          return make(object);
        };
        let observer: MutationObserver | undefined;
        const drawn = new Promise<{ put: number; shown: number }>((done) => {
          observer = new MutationObserver((records) => {
            if (address === 0 || !records.some((r) => [...r.addedNodes].some((n) => n instanceof HTMLCanvasElement))) return;
            const put = now();
            requestAnimationFrame(() => setTimeout(() => done({ put, shown: now() }), 0));
          });
          observer.observe(box, { childList: true, subtree: true });
        });
        let lastKey = 0;
        for (let i = 1; i <= text.length; i += 1) {
          setValue?.call(input, input.value + text[i - 1]);
          input.dispatchEvent(new Event('input', { bubbles: true }));
          lastKey = now();
          if (i < text.length) await new Promise((done) => setTimeout(done, gap));
        }
        const times = await drawn;
        // Long enough for a render per keystroke to show up.
        await new Promise((done) => setTimeout(done, 1500));
        observer?.disconnect();
        URL.createObjectURL = make;
        return { lastKey, address, put: times.put, shown: times.shown, renders };
      },
      { text, gap },
    );

  it('renders once after a burst of keys, no sooner than the pause, and notes how long it takes', async () => {
    const page = await fresh(session);
    await showTemplates(page);
    await page.evaluate(() => document.fonts.ready);
    const runs = [];
    for (let i = 0; i < 6; i += 1) {
      const run = await typeAndTime(page, ` x${i}`, 60);
      expect(run.renders).toBe(1);
      expect(run.address - run.lastKey).toBeGreaterThanOrEqual(300);
      runs.push({
        toAddressMs: Math.round(run.address - run.lastKey),
        toDrawnMs: Math.round(run.put - run.lastKey),
        toShownMs: Math.round(run.shown - run.lastKey),
      });
    }
    expect(await field(page, 'Document label').inputValue()).toBe('RECEIPT X0 X1 X2 X3 X4 X5');
    expect(await previewText(page)).toContain('RECEIPTX0X1X2X3X4X5');
    // The first run may still fetch a font the earlier pages did not need;
    // the rest show the steady cost.
    const steady = runs.slice(1);
    const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
    const report = {
      runs,
      medianToAddressMs: median(steady.map((r) => r.toAddressMs)),
      medianToShownMs: median(steady.map((r) => r.toShownMs)),
    };
    mkdirSync(screenshotDir, { recursive: true });
    writeFileSync(join(screenshotDir, 'templates-preview-timings.json'), `${JSON.stringify(report, null, 2)}\n`);
    console.log('templates preview, last key to new page (ms):', JSON.stringify(report));
  });
});

describe('screenshots', () => {
  const shoot = async (page: Page, name: string, theme: 'light' | 'dark') => {
    await page.mouse.move(700, 30);
    await shownAddress(page, 'Template preview');
    await page.evaluate(() => document.fonts.ready);
    const png = await page.screenshot({ path: join(screenshotDir, `${name}.png`) });
    await expectShot(page, png, theme, preview(page));
    // The preview shows a white page, not the dark surround: its left margin
    // halfway down the box, clear of any text.
    const box = await preview(page).boundingBox();
    const sheet = await preview(page).locator('canvas').first().boundingBox();
    if (box && sheet) expect(pixelDistance(png, Math.round(sheet.x + 12), Math.round(box.y + box.height / 2), '#ffffff'), `${name}: the page drawn`).toBeLessThanOrEqual(8);
  };

  it('the screen in light and dark, with stored templates and with the default one only', async () => {
    mkdirSync(screenshotDir, { recursive: true });
    let page = await fresh(session);
    await storeTemplates(threeTemplates, 'fee');
    await showTemplates(page);
    await afterChange(page, () => listEntry(page, 'Plain').click());
    await afterChange(page, () => field(page, 'Name').fill('Plain draft'));
    await shoot(page, 'templates-light', 'light');
    await page.getByRole('button', { name: /Go Dark/ }).click();
    await shoot(page, 'templates-dark', 'dark');
    expect(await listed(page).allInnerTexts()).toEqual(['Classic', 'Fee slip', 'Plain']);

    page = await fresh(session);
    await showTemplates(page);
    await shoot(page, 'templates-default-light', 'light');
    await page.getByRole('button', { name: /Go Dark/ }).click();
    await shoot(page, 'templates-default-dark', 'dark');
    expect(await listed(page).allInnerTexts()).toEqual(['Classic']);
  });
});
