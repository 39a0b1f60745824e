// Saving, printing and gathering a document's context against a stand-in
// bridge: what is asked of the platform and the back end, in which case,
// and the messages the screens show.
import { beforeAll, describe, expect, it } from 'vitest';
import { pdfFontFolder } from '../../tests/support/pdf';
import type { Client, ClientAutofill } from '../commands';
import { installFakeBridge, type Handlers } from '../testing/fakeBridge';
import { receiptFixture } from '../testing/receipts';
import { defaultTemplate, type ReceiptTemplate } from '../stores';
import { printReceipt, saveReceiptPdf } from './actions';
import { gatherReceiptContext } from './context';
import { registerPdfFonts } from './fonts';

beforeAll(() => registerPdfFonts(pdfFontFolder()));

const receipt = receiptFixture({ receipt_number: 'RCP-0007', client_name: 'Kavya Menon' });

const person = (pan: string): Client => ({
  id: 'c1', name: 'Kavya Menon', contact: '', pan, notes: '', org_id: null, org_name: null, place_id: null,
  place_name: null, created_at: '', receipt_count: 1, total_billed: 1500, last_receipt_date: '2026-08-02',
});

const maroon: ReceiptTemplate = { ...defaultTemplate, id: 't2', name: 'Maroon', accent: '#6b1f2a', show: { ...defaultTemplate.show } };

const settings = (values: Record<string, string>) => ({ key }: { key: string }) => values[key] ?? null;

const isPdf = (data: unknown) => Array.isArray(data) && data.slice(0, 5).join(',') === '37,80,68,70,45'; // "%PDF-"

describe('gatherReceiptContext', () => {
  it('loads the profile and the active template and finds the PAN by the client name', async () => {
    const bridge = installFakeBridge({
      get_setting: settings({
        business_profile: JSON.stringify({ name: 'Menon Associates' }),
        pdf_templates: JSON.stringify([defaultTemplate, maroon]),
        pdf_active_template: 't2',
      }),
      client_autofill: () => ({ client: person('ABCPM1234K'), last_receipt: null }),
    });
    const context = await gatherReceiptContext(receipt);
    expect(context.business.name).toBe('Menon Associates');
    expect(context.template.id).toBe('t2');
    expect(context.pan).toBe('ABCPM1234K');
    expect(bridge.calls.filter((c) => c.name === 'client_autofill')).toEqual([{ name: 'client_autofill', args: { name: 'Kavya Menon' } }]);
  });

  it.each<[string, () => ClientAutofill]>([
    ['a person with an empty PAN', () => ({ client: person(''), last_receipt: null })],
    ['no person of that name', () => ({ client: null, last_receipt: null })],
    ['a failing lookup', () => { throw new Error('database is locked'); }],
  ])('leaves the PAN out for %s', async (_label, autofill) => {
    installFakeBridge({ get_setting: settings({}), client_autofill: autofill });
    const context = await gatherReceiptContext(receipt);
    expect(context).not.toHaveProperty('pan');
    expect(context.template.id).toBe('default');
  });

  it('uses the given template without reading the stored ones', async () => {
    const bridge = installFakeBridge({ get_setting: settings({ pdf_active_template: 'default' }), client_autofill: () => ({ client: null, last_receipt: null }) });
    const context = await gatherReceiptContext(receipt, maroon);
    expect(context.template).toBe(maroon);
    expect(bridge.calls.map((c) => c.args.key).filter(Boolean)).toEqual(['business_profile']);
  });
});

describe('saveReceiptPdf', () => {
  const backEnd = (extra: Handlers = {}) =>
    installFakeBridge({
      get_setting: settings({}),
      client_autofill: () => ({ client: null, last_receipt: null }),
      save_pdf: () => null,
      'plugin:opener|open_path': () => null,
      ...extra,
    });

  it('offers "<number> <client>.pdf" with a PDF filter, writes the bytes, opens the file and reports the path', async () => {
    const bridge = backEnd({ 'plugin:dialog|save': () => '/home/k/RCP-0007 Kavya Menon.pdf' });
    expect(await saveReceiptPdf(receipt)).toBe('Saved to /home/k/RCP-0007 Kavya Menon.pdf');
    expect(bridge.calls[0]).toEqual({
      name: 'plugin:dialog|save',
      args: { options: { defaultPath: 'RCP-0007 Kavya Menon.pdf', filters: [{ name: 'PDF', extensions: ['pdf'] }] } },
    });
    const save = bridge.calls.find((c) => c.name === 'save_pdf');
    expect(save?.args.path).toBe('/home/k/RCP-0007 Kavya Menon.pdf');
    expect(isPdf(save?.args.data)).toBe(true);
    expect(bridge.calls.at(-1)).toEqual({ name: 'plugin:opener|open_path', args: { path: '/home/k/RCP-0007 Kavya Menon.pdf' } });
  });

  it.each<[string, string, string]>([
    ['a slash, the form\'s own example', 'Ramesh Iyer / KVB', 'RCP-0007 Ramesh Iyer - KVB.pdf'],
    ['a backslash', 'Iyer\\Sons', 'RCP-0007 Iyer-Sons.pdf'],
    ['the characters a Windows name cannot hold', 'A:B*C?"D"<E>|F', 'RCP-0007 A-B-C--D--E--F.pdf'],
    ['a control character', 'Tab\tName', 'RCP-0007 Tab-Name.pdf'],
    ['dots, commas, brackets and letters of any script', 'S. K. & Co. (Pvt), श्री', 'RCP-0007 S. K. & Co. (Pvt), श्री.pdf'],
  ])('offers one whole file name for a client name with %s', async (_label, clientName, offered) => {
    const bridge = backEnd({ 'plugin:dialog|save': () => null });
    await saveReceiptPdf({ ...receipt, client_name: clientName });
    expect(bridge.calls[0]?.args).toEqual({ options: { defaultPath: offered, filters: [{ name: 'PDF', extensions: ['pdf'] }] } });
  });

  it('does nothing further when the dialog is cancelled', async () => {
    const bridge = backEnd({ 'plugin:dialog|save': () => null });
    expect(await saveReceiptPdf(receipt)).toBeNull();
    expect(bridge.calls.map((c) => c.name)).toEqual(['plugin:dialog|save']);
  });

  it('still reports the save when the file cannot be opened afterwards', async () => {
    backEnd({
      'plugin:dialog|save': () => '/tmp/r.pdf',
      'plugin:opener|open_path': () => { throw new Error('No application is registered for PDF files'); },
    });
    expect(await saveReceiptPdf(receipt)).toBe('Saved to /tmp/r.pdf');
  });

  it('fails with the back end text when the write fails, and opens nothing', async () => {
    const bridge = backEnd({
      'plugin:dialog|save': () => '/nowhere/r.pdf',
      save_pdf: () => { throw new Error('No such file or directory (os error 2)'); },
    });
    await expect(saveReceiptPdf(receipt)).rejects.toThrow('No such file or directory (os error 2)');
    expect(bridge.calls.some((c) => c.name === 'plugin:opener|open_path')).toBe(false);
  });
});

describe('printReceipt', () => {
  it.each<[string, string]>([
    ['printed', 'RCP-0007 sent to the printer.'],
    ['opened', 'Opened in your PDF viewer — press Ctrl+P to print.'],
  ])('answers %s with its message', async (answer, message) => {
    const bridge = installFakeBridge({ get_setting: settings({}), client_autofill: () => ({ client: null, last_receipt: null }), print_pdf: () => answer });
    expect(await printReceipt(receipt, maroon)).toBe(message);
    const print = bridge.calls.find((c) => c.name === 'print_pdf');
    expect(Object.keys(print?.args ?? {})).toEqual(['data']);
    expect(isPdf(print?.args.data)).toBe(true);
  });

  it('fails with the back end text', async () => {
    installFakeBridge({
      get_setting: settings({}),
      client_autofill: () => ({ client: null, last_receipt: null }),
      print_pdf: () => { throw new Error('Permission denied (os error 13)'); },
    });
    await expect(printReceipt(receipt)).rejects.toThrow('Permission denied (os error 13)');
  });
});
