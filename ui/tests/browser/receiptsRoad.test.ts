// The program's main road in the built page against the real core: issue a
// receipt, see it with its preview, edit it, mark it unpaid and paid, void
// it and duplicate it; and the full-window preview page.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { hasVoidMark, inspectPdf } from '../support/pdf';
import { Session, sharePageSession } from './harness';
import { markShown, released, shownAddress } from './previewSupport';
import { currentView, frameBytes, fresh, ok, row, seed, sent, showDetail, shownPdf, stored } from './receiptsSupport';

let session: Session;
sharePageSession((opened) => (session = opened));

const today = () => {
  const now = new Date();
  return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(now.getDate()).padStart(2, '0')}`;
};

// The date as the form's field shows it, day first.
const todayDayFirst = () => today().split('-').reverse().join('/');

const button = (page: Page, name: string) => page.getByRole('button', { name, exact: true });
const summary = (page: Page) => page.getByTestId('receipt-summary');

async function newReceiptForm(): Promise<Page> {
  const page = await fresh(session);
  await page.locator('aside').getByRole('button', { name: 'New Receipt' }).click();
  await page.getByRole('heading', { name: 'New receipt' }).waitFor();
  return page;
}

describe('issuing a receipt', () => {
  it('creates it from the form and opens its detail with the Recorded stamp and a preview', async () => {
    const page = await newReceiptForm();
    expect(await page.getByText('Fill in the details — everything can be edited later if needed.').count()).toBe(1);
    await page.getByLabel('Client name').fill('Anitha Krishnan');
    await page.getByLabel('Client contact').fill('  anitha@example.in ');
    await page.getByLabel('Amount (₹)').fill('3500');
    await page.getByLabel('Payment mode').selectOption('UPI');
    expect(await page.getByLabel('Date').inputValue()).toBe(todayDayFirst());
    await button(page, 'Generate Receipt').click();

    await page.getByRole('heading', { name: 'RCP-0001' }).waitFor();
    expect(await currentView(page)).toBe('detail');
    expect(await page.getByText('Recorded', { exact: true }).count()).toBe(1);
    expect(await summary(page).innerText()).toMatch(/^Anitha Krishnan · ₹3,500 · UPI · \d\d-\w+-\d{4}$/);

    const [create] = sent(session, 'create_receipt');
    expect(create.args.input).toEqual({
      client_name: 'Anitha Krishnan',
      client_contact: 'anitha@example.in',
      service_description: expect.stringMatching(/^ITR Filing — AY \d{4}-\d\d$/),
      amount: 3500,
      payment_mode: 'UPI',
      date: today(),
      client_id: null,
      paid: true,
    });

    // The preview is the receipt's own PDF.
    const pdf = await shownPdf(page);
    expect(pdf.squeezed).toContain('RCP-0001');
    expect(pdf.squeezed).toContain('AnithaKrishnan');
    expect(pdf.squeezed).toContain('ThreeThousandFiveHundredRupeesOnly');
  });
});

describe('the receipt detail', () => {
  it('edits the receipt in place: same number, no Recorded stamp, the new values stored', async () => {
    const page = await fresh(session);
    const receipt = await seed(session, { client_name: 'Farhan Qureshi', amount: 1200, service_description: 'GST Registration fee' });
    await showDetail(page, receipt.receipt_number);
    expect(await page.getByText('Recorded', { exact: true }).count()).toBe(0);
    await button(page, 'Edit').click();
    await page.getByRole('heading', { name: 'Edit RCP-0001' }).waitFor();
    expect(await page.getByLabel('Client name').inputValue()).toBe('Farhan Qureshi');
    expect(await page.getByLabel('Amount (₹)').inputValue()).toBe('1200');
    await page.getByLabel('Amount (₹)').fill('1350.75');
    await button(page, 'Save Changes').click();
    await page.getByRole('heading', { name: 'RCP-0001' }).waitFor();
    expect(await summary(page).innerText()).toContain('₹1,350.75');
    expect(await page.getByText('Recorded', { exact: true }).count()).toBe(0);
    const [update] = sent(session, 'update_receipt');
    expect(update.args.input).toMatchObject({ id: receipt.id, amount: 1350.75, client_id: receipt.client_id, service_description: 'GST Registration fee' });
    const [again] = await stored(session);
    expect(again).toMatchObject({ receipt_number: 'RCP-0001', amount: 1350.75, amount_in_words: 'One Thousand Three Hundred Fifty Rupees and Seventy Five Paise Only' });
  });

  it('marks the receipt unpaid and paid again, re-rendering the stamp without a reload', async () => {
    const page = await fresh(session);
    const receipt = await seed(session, { client_name: 'Farhan Qureshi', amount: 1200 });
    await showDetail(page, receipt.receipt_number);
    await markShown(page);
    const listed = sent(session, 'list_receipts').length;

    await button(page, 'Mark unpaid').click();
    await button(page, 'Mark paid').waitFor();
    expect(await page.getByText('Unpaid', { exact: true }).count()).toBe(1);
    expect((await stored(session))[0].paid).toBe(false);
    expect((await shownPdf(page)).squeezed).toContain('UNPAID');

    await button(page, 'Mark paid').click();
    await button(page, 'Mark unpaid').waitFor();
    expect(await page.getByText('Unpaid', { exact: true }).count()).toBe(0);
    expect((await stored(session))[0].paid).toBe(true);
    expect(sent(session, 'list_receipts').length).toBe(listed); // the detail never reloads
  });

  it('voids after a yes: the active-only actions and the stamp go, the preview shows VOID', async () => {
    const page = await fresh(session);
    await page.locator('aside').getByRole('button', { name: 'New Receipt' }).click();
    await page.getByLabel('Client name').fill('Lakshmi Stores');
    await page.getByLabel('Amount (₹)').fill('800');
    await button(page, 'Generate Receipt').click();
    await page.getByText('Recorded', { exact: true }).waitFor();
    await markShown(page);

    session.platform.answer('plugin:dialog|message', 'No');
    await button(page, 'Void').click();
    await expect.poll(() => session.platform.calls.filter((c) => c.name === 'plugin:dialog|message').length).toBe(1);
    expect(sent(session, 'void_receipt')).toEqual([]);
    expect(await button(page, 'Void').count()).toBe(1);

    session.platform.answer('plugin:dialog|message', 'Yes');
    await button(page, 'Void').click();
    await button(page, 'Edit').waitFor({ state: 'detached' });
    expect(await page.locator('h1 ~ span', { hasText: /^Void$/ }).count()).toBe(1);
    const ask = session.platform.calls.filter((c) => c.name === 'plugin:dialog|message')[1];
    expect(ask.args).toEqual({
      message: 'Void RCP-0001? The receipt stays on record, marked VOID. This cannot be undone.',
      title: 'Void receipt',
      kind: 'warning',
      buttons: 'YesNo',
    });
    for (const name of ['Edit', 'Mark unpaid', 'Mark paid', 'Void']) expect(await button(page, name).count(), name).toBe(0);
    expect(await page.getByText('Recorded', { exact: true }).count()).toBe(0);
    expect(await button(page, 'Duplicate').count()).toBe(1);
    expect((await stored(session))[0].status).toBe('void');
    expect(hasVoidMark(await shownPdf(page))).toBe(true);
  });

  it('duplicates into a repeat receipt dated today and paid, which becomes the next number', async () => {
    const page = await fresh(session);
    const receipt = await seed(session, {
      client_name: 'Farhan Qureshi',
      client_contact: 'farhan@example.in',
      amount: 4200,
      payment_mode: 'Bank Transfer',
      service_description: 'Audit support — FY 2025-26',
      date: '2026-04-10',
      paid: false,
    });
    await showDetail(page, receipt.receipt_number);
    await button(page, 'Duplicate').click();
    await page.getByRole('heading', { name: 'Repeat receipt' }).waitFor();
    expect(await page.getByLabel('Client name').inputValue()).toBe('Farhan Qureshi');
    expect(await page.getByLabel('Client contact').inputValue()).toBe('farhan@example.in');
    expect(await page.getByLabel('Service description').inputValue()).toBe('Audit support — FY 2025-26');
    expect(await page.getByLabel('Amount (₹)').inputValue()).toBe('4200');
    expect(await page.getByLabel('Payment mode').inputValue()).toBe('Bank Transfer');
    expect(await page.getByLabel('Date').inputValue()).toBe(todayDayFirst());
    expect(await page.getByLabel('Payment status').inputValue()).toBe('paid');
    await button(page, 'Generate Receipt').click();
    await page.getByRole('heading', { name: 'RCP-0002' }).waitFor();
    expect((await stored(session)).map((r) => r.receipt_number)).toEqual(['RCP-0002', 'RCP-0001']);
  });

  it('previews with the template chosen in the view, keeps the active one, and offers no choice with one template', async () => {
    const page = await fresh(session);
    const receipt = await seed(session, { client_name: 'Farhan Qureshi', amount: 1200 });
    await showDetail(page, receipt.receipt_number);
    expect(await page.getByLabel('Receipt template').count()).toBe(0);

    const plain = { id: 'plain', name: 'Plain', accent: '#1e3a5f', docTag: 'Fee Receipt', footerText: '', show: { bank: false } };
    await ok(session, 'set_setting', { key: 'pdf_templates', value: JSON.stringify([{ id: 'default', name: 'Classic' }, plain]) });
    await ok(session, 'set_setting', { key: 'pdf_active_template', value: 'default' });
    // The detail reads the templates when it opens.
    await page.getByRole('button', { name: '← Back' }).click();
    await row(page, receipt.receipt_number).click();
    await shownAddress(page);
    const choice = page.getByLabel('Receipt template');
    expect(await choice.inputValue()).toBe('default');
    const classic = await shownPdf(page);
    expect(classic.squeezed).toContain('BANKDETAILS');

    const before = await markShown(page);
    await choice.selectOption('plain');
    const chosen = await shownPdf(page);
    expect(chosen.squeezed).toContain('FEERECEIPT');
    expect(chosen.squeezed).not.toContain('BANKDETAILS');
    // The old address was released when the new one replaced it.
    expect(await released(page, before)).toBe(true);

    // The choice is the view's own: the active template is unchanged.
    expect(await ok(session, 'get_setting', { key: 'pdf_active_template' })).toBe('default');
  });
});

/** The detail's heading as drawn: the lines of text the number, each badge,
 *  the summary and each action stand on (from their text's boxes), whether
 *  the actions stand beside the heading block or below it, whether the main
 *  area scrolls sideways, and the preview's share of the window's height. */
const drawnHeading = (page: Page) =>
  page.locator('main').evaluate((main) => {
    const lines = (element: Element) => {
      const range = document.createRange();
      range.selectNodeContents(element);
      const boxes = [...range.getClientRects()].filter((r) => r.width > 0 && r.height > 0).sort((a, b) => a.top - b.top);
      let count = 0;
      let bottom = -Infinity;
      // A box whose middle lies inside the line before stands on that line.
      for (const box of boxes) {
        if ((box.top + box.bottom) / 2 > bottom) {
          count += 1;
          bottom = box.bottom;
        } else bottom = Math.max(bottom, box.bottom);
      }
      return count;
    };
    const number = main.querySelector('h1') as HTMLElement;
    const block = (number.parentElement?.parentElement as HTMLElement).getBoundingClientRect();
    const group = main.querySelector('[data-testid="detail-actions"]') as HTMLElement;
    const actions = group.getBoundingClientRect();
    const preview = main.querySelector('[title="Receipt preview"], [aria-label="Receipt preview"]')?.getBoundingClientRect();
    return {
      lines: [number, ...[...(number.parentElement?.children ?? [])].slice(1), main.querySelector('[data-testid="receipt-summary"]') as Element].map(lines),
      actions: [...group.querySelectorAll('button')].map(lines),
      place: actions.left >= block.right + 15.5 ? 'beside' : actions.top >= block.bottom - 0.5 ? 'below' : 'over',
      sideways: main.scrollWidth > main.clientWidth,
      preview: (preview?.height ?? 0) / innerHeight,
    };
  });

describe('the detail heading', () => {
  it('keeps the number, its badges, the summary and each action on one line at the window\'s sizes', async () => {
    const page = await fresh(session);
    await ok(session, 'set_setting', { key: 'pdf_templates', value: JSON.stringify([{ id: 'default', name: 'Classic' }, { id: 'plain', name: 'Plain copy' }]) });
    await page.locator('aside').getByRole('button', { name: 'New Receipt' }).click();
    await page.getByLabel('Client name').fill('Meenakshi Sundaram Raghavan');
    await page.getByLabel('Amount (₹)').fill('123456.5');
    await page.getByLabel('Payment mode').selectOption('Bank Transfer');
    await page.getByLabel('Payment status').selectOption('unpaid');
    await button(page, 'Generate Receipt').click();
    await page.getByLabel('Receipt template').waitFor();
    await page.locator('main').locator('[title="Receipt preview"], [aria-label="Receipt preview"]').waitFor();
    for (const [width, height] of [[1240, 800], [980, 640]] as const) {
      await page.setViewportSize({ width, height });
      await page.waitForTimeout(500); // the Recorded stamp's entry
      const drawn = await drawnHeading(page);
      const at = `${width}×${height}`;
      // The number, "Unpaid", "Recorded" and the summary.
      expect(drawn.lines, at).toEqual([1, 1, 1, 1]);
      // Duplicate, Edit, Mark paid, Void, Print and Save PDF.
      expect(drawn.actions, at).toEqual([1, 1, 1, 1, 1, 1]);
      expect(drawn.place, at).not.toBe('over');
      expect(drawn.sideways, at).toBe(false);
      expect(drawn.preview, at).toBeGreaterThanOrEqual(0.5);
    }
    await page.setViewportSize({ width: 1240, height: 800 });
  });
});

describe('the preview page', () => {
  it.each<[string, string, boolean]>([
    ['the active sample', '/?preview=pdf', false],
    ['the void sample', '/?preview=pdf&void=1', true],
  ])('shows %s full-window with the default profile', async (_label, path, isVoid) => {
    const page = await session.reset(path);
    const frame = page.locator('iframe[title="pdf"]');
    await frame.waitFor();
    expect(await page.locator('nav').count()).toBe(0);
    const box = await frame.boundingBox();
    expect(box).toEqual({ x: 0, y: 0, width: 1240, height: 800 });
    const pdf = inspectPdf(await frameBytes(page, frame));
    expect(pdf.squeezed).toContain('RCP-0007');
    expect(pdf.squeezed).toContain('NalvernTaxServices');
    expect(pdf.squeezed).toContain('OneThousandTwoHundredRupeesOnly');
    expect(pdf.squeezed).not.toContain('PAN:');
    expect(hasVoidMark(pdf)).toBe(isVoid);
  });
});
