// Saving and printing receipts in the built page against the real core:
// the save dialog answered by the test, a stand-in print spooler and desktop
// opener on PATH, and every PDF read back with poppler-utils. The pages of
// the default template, a void receipt and a template with every flag off
// are kept under build/receipt-pages for a person to compare.
import { copyFileSync, mkdtempSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { hasVoidMark, inspectPdfFile, renderPage } from '../support/pdf';
import { Session, sharePageSession } from './harness';
import { fresh, keepPage, ok, row, seed, sent, showDetail, showList, StandIns } from './receiptsSupport';

let session: Session;
let standIns: StandIns;

// The stand-in print and open commands go on PATH before the core starts.
beforeAll(() => {
  standIns = new StandIns();
});
sharePageSession((opened) => (session = opened));

const button = (page: Page, name: string) => page.getByRole('button', { name, exact: true });
const message = (page: Page) => page.getByTestId('detail-message');

describe('saving and printing', () => {
  it('saves the PDF where the dialog says, opens it, and the file is the A4 receipt with its fonts', async () => {
    const page = await fresh(session);
    await ok(session, 'save_client', { input: { id: null, name: 'Sri Sarada Degree College', contact: '', pan: 'aaatS1234q', notes: '', org_id: null, place_id: null } });
    const receipt = await seed(session, { client_name: 'Sri Sarada Degree College', client_contact: 'TAN: HYDS04217C', amount: 125000, payment_mode: 'Bank Transfer', service_description: 'E-TDS Return filing 24Q2 & 26Q2' });
    await showDetail(page, receipt.receipt_number);
    const folder = mkdtempSync(join(tmpdir(), 'quorvi-save-'));
    const path = join(folder, 'RCP-0001 Sri Sarada Degree College.pdf');
    session.platform.answer('plugin:dialog|save', path);
    session.platform.answer('plugin:opener|open_path', null);
    await button(page, 'Save PDF').click();
    await expect.poll(() => message(page).innerText()).toBe(`Saved to ${path}`);

    const dialog = session.platform.calls.find((c) => c.name === 'plugin:dialog|save');
    expect(dialog?.args).toEqual({ options: { defaultPath: 'RCP-0001 Sri Sarada Degree College.pdf', filters: [{ name: 'PDF', extensions: ['pdf'] }] } });
    expect(session.platform.calls.find((c) => c.name === 'plugin:opener|open_path')?.args).toEqual({ path });

    const pdf = inspectPdfFile(path);
    expect(pdf.info['Page size']).toBe('595.28 x 841.89 pts (A4)');
    expect(pdf.info.Title).toBe('RCP-0001 — Sri Sarada Degree College');
    expect([...pdf.embeddedFonts].sort()).toEqual(['NotoSans-Bold', 'NotoSans-Regular', 'NotoSans-SemiBold', 'NotoSerif-Bold']);
    for (const text of ['RCP-0001', 'SriSaradaDegreeCollege', '₹1,25,000', 'OneLakhTwentyFiveThousandRupeesOnly', 'PAN:AAATS1234Q', 'TAN:HYDS04217C']) {
      expect(pdf.squeezed, text).toContain(text);
    }
    copyFileSync(path, keepPage('default-template.pdf'));
    renderPage(path, keepPage('default-template'));
  });

  it('cancelling the save dialog writes nothing and shows nothing', async () => {
    const page = await fresh(session);
    const receipt = await seed(session, { client_name: 'Farhan Qureshi', amount: 1200 });
    await showDetail(page, receipt.receipt_number);
    await button(page, 'Save PDF').click();
    await expect.poll(() => session.platform.calls.filter((c) => c.name === 'plugin:dialog|save').length).toBe(1);
    await button(page, 'Save PDF').waitFor({ state: 'visible' });
    expect(await button(page, 'Save PDF').isEnabled()).toBe(true);
    expect(sent(session, 'save_pdf')).toEqual([]);
    expect(await message(page).innerText()).toBe('');
  });

  it('prints through the spooler, or opens the viewer when the spooler refuses', async () => {
    const page = await fresh(session);
    const receipt = await seed(session, { client_name: 'Farhan Qureshi', amount: 1200 });
    await showDetail(page, receipt.receipt_number);
    standIns.clear();
    standIns.set('lp', 0);
    await button(page, 'Print').click();
    await expect.poll(() => message(page).innerText()).toBe('RCP-0001 sent to the printer.');
    const prints = join(session.core.dataHome, 'com.nalvern.billing', 'prints');
    const [printed] = readdirSync(prints);
    expect(printed).toMatch(/^receipt-\d{8}-\d{6}\.pdf$/);
    expect(standIns.calls()).toEqual([`lp ${join(prints, printed)}`]);
    expect(inspectPdfFile(join(prints, printed)).squeezed).toContain('FarhanQureshi');

    standIns.clear();
    standIns.set('lp', 1);
    await button(page, 'Print').click();
    await expect.poll(() => message(page).innerText()).toBe('Opened in your PDF viewer — press Ctrl+P to print.');
    expect(standIns.calls()[0]).toMatch(/^lp /);
    expect(standIns.calls()[1]).toMatch(/^gio open .*receipt-\d{8}-\d{6}\.pdf$/);
    standIns.set('lp', 0);
  });

  it('keeps review pages of a void receipt and of a template with every flag off', async () => {
    const page = await fresh(session);
    const voided = await seed(session, { client_name: 'Farhan Qureshi', client_contact: '98450 12345', amount: 2750.5, paid: false });
    await ok(session, 'void_receipt', { id: voided.id });
    const bare = await seed(session, { client_name: 'Meenakshi Raghavan', client_contact: '98450 12345', amount: 2750.5 });
    const folder = mkdtempSync(join(tmpdir(), 'quorvi-save-'));
    const saveAs = async (number: string, name: string) => {
      await showDetail(page, number);
      session.platform.answer('plugin:dialog|save', join(folder, name));
      await button(page, 'Save PDF').click();
      await expect.poll(() => message(page).innerText()).toBe(`Saved to ${join(folder, name)}`);
      return inspectPdfFile(join(folder, name));
    };

    const voidPdf = await saveAs(voided.receipt_number, 'void.pdf');
    expect(hasVoidMark(voidPdf)).toBe(true);
    expect(voidPdf.squeezed).toContain('UNPAID');
    renderPage(voidPdf.file, keepPage('void-receipt'));

    const off = Object.fromEntries(['contactLine', 'docTag', 'clientContact', 'pan', 'amountWords', 'paymentMode', 'statusStamp', 'bank', 'signature', 'footer'].map((k) => [k, false]));
    await ok(session, 'set_setting', { key: 'pdf_templates', value: JSON.stringify([{ id: 'bare', name: 'Bare', accent: '#2b2b2b', docTag: '', footerText: '', show: off }]) });
    const barePdf = await saveAs(bare.receipt_number, 'bare.pdf');
    for (const text of ['NalvernTaxServices', 'RCP-0002', 'MeenakshiRaghavan', 'TOWARDS', 'AMOUNTRECEIVED', '₹2,750.5']) expect(barePdf.squeezed, text).toContain(text);
    for (const text of ['you@example.com', '9845012345', 'TwoThousand', 'Paymentmode', 'PAID', 'BANKDETAILS', 'Authorised', 'Computer-generated']) expect(barePdf.squeezed, text).not.toContain(text);
    renderPage(barePdf.file, keepPage('all-flags-off'));
  });
  it('saves with the template chosen in the detail, while the list keeps the active one', async () => {
    const page = await fresh(session);
    const receipt = await seed(session, { client_name: 'Farhan Qureshi', amount: 1200 });
    const plain = { id: 'plain', name: 'Plain', accent: '#1e3a5f', docTag: 'Fee Receipt', footerText: '', show: { bank: false } };
    await ok(session, 'set_setting', { key: 'pdf_templates', value: JSON.stringify([{ id: 'default', name: 'Classic' }, plain]) });
    await showDetail(page, receipt.receipt_number);
    await page.getByLabel('Receipt template').selectOption('plain');
    const folder = mkdtempSync(join(tmpdir(), 'quorvi-save-'));
    session.platform.answer('plugin:dialog|save', join(folder, 'plain.pdf'));
    await button(page, 'Save PDF').click();
    await expect.poll(() => message(page).innerText()).toBe(`Saved to ${join(folder, 'plain.pdf')}`);
    expect(inspectPdfFile(join(folder, 'plain.pdf')).squeezed).toContain('FEERECEIPT');

    // The list's own save uses the active template.
    await page.getByRole('button', { name: '← Back' }).click();
    await showList(page);
    session.platform.answer('plugin:dialog|save', join(folder, 'active.pdf'));
    await row(page, receipt.receipt_number).hover();
    await row(page, receipt.receipt_number).getByRole('button', { name: 'Save PDF' }).click();
    await page.getByText(`Saved to ${join(folder, 'active.pdf')}`).waitFor();
    const active = inspectPdfFile(join(folder, 'active.pdf'));
    expect(active.squeezed).toContain('BANKDETAILS');
    expect(active.squeezed).not.toContain('FEERECEIPT');
  });
});

