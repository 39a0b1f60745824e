import { afterEach, describe, expect, it } from 'vitest';
import { installFakeBridge } from '../testing/fakeBridge';
import {
  askDialog,
  backupDb,
  clientAutofill,
  createReceipt,
  getStats,
  listClients,
  listReceipts,
  messageDialog,
  openDialog,
  openPath,
  restoreDb,
  saveDialog,
  savePdf,
  setReceiptPaid,
  setSetting,
  voidReceipt,
} from './index';

afterEach(() => {
  globalThis.__QUORVI_BRIDGE__ = undefined;
});

describe('command argument objects', () => {
  const receipt = { client_name: 'A', service_description: 'B', amount: 1, payment_mode: 'UPI', date: '2026-01-01' };
  it.each<[string, () => Promise<unknown>, string, Record<string, unknown>]>([
    ['listReceipts without a query', () => listReceipts(), 'list_receipts', { query: {} }],
    ['listReceipts with a query', () => listReceipts({ search: 'x' }), 'list_receipts', { query: { search: 'x' } }],
    ['listClients without a search', () => listClients(), 'list_clients', { search: '' }],
    ['listClients with a search', () => listClients('ra'), 'list_clients', { search: 'ra' }],
    ['savePdf', () => savePdf('/t/a.pdf', new Uint8Array([37, 80, 68])), 'save_pdf', { path: '/t/a.pdf', data: [37, 80, 68] }],
    ['backupDb', () => backupDb('/b'), 'backup_db', { destDir: '/b' }],
    ['restoreDb', () => restoreDb('/b/x.db'), 'restore_db', { srcPath: '/b/x.db' }],
    ['setReceiptPaid', () => setReceiptPaid('r1', false), 'set_receipt_paid', { id: 'r1', paid: false }],
    ['voidReceipt', () => voidReceipt('r1'), 'void_receipt', { id: 'r1' }],
    ['getStats', () => getStats(), 'get_stats', {}],
    ['clientAutofill', () => clientAutofill('Rede'), 'client_autofill', { name: 'Rede' }],
    ['setSetting', () => setSetting('k', 'v'), 'set_setting', { key: 'k', value: 'v' }],
    ['createReceipt', () => createReceipt(receipt), 'create_receipt', { input: receipt }],
  ])('%s', async (_label, run, name, args) => {
    const bridge = installFakeBridge({ [name]: () => null });
    await run();
    expect(bridge.calls).toEqual([{ name, args }]);
  });

  it('sends PDF bytes as plain numbers, never as text or base64', async () => {
    const bridge = installFakeBridge({ save_pdf: () => null });
    await savePdf('/p', new Uint8Array([0, 255, 128]));
    const data = bridge.calls[0].args.data;
    expect(Array.isArray(data)).toBe(true);
    expect(data).toEqual([0, 255, 128]);
  });
});

describe('failures', () => {
  it('rejects with the back end text unchanged', async () => {
    const text = 'invalid args `id` for command `void_receipt`: command void_receipt missing required key id';
    installFakeBridge({
      void_receipt: () => {
        throw new Error(text);
      },
    });
    await expect(voidReceipt('x')).rejects.toThrow(new Error(text));
  });

  it('turns a bridge that rejects with a bare string into an Error with that text', async () => {
    globalThis.__QUORVI_BRIDGE__ = {
      invoke: () => Promise.reject('Receipt not found'),
      channel: () => 0,
      deliver: () => undefined,
    };
    const failure = await voidReceipt('x').catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe('Receipt not found');
  });
});

describe('dialogs and the opener', () => {
  it('open and save answer the path, or null when cancelled', async () => {
    const opened: Array<string | string[] | null> = ['/home/u/sig.png', null, ['/a', '/b']];
    const saved: Array<string | null> = ['/out/r.pdf', null];
    const bridge = installFakeBridge({
      'plugin:dialog|open': () => opened.shift() ?? null,
      'plugin:dialog|save': () => saved.shift() ?? null,
    });
    const filters = [{ name: 'Image', extensions: ['png', 'jpg', 'jpeg'] }];
    expect(await openDialog({ title: 'Choose', filters })).toBe('/home/u/sig.png');
    expect(await openDialog({ directory: true })).toBeNull();
    expect(await openDialog()).toBe('/a');
    expect(await saveDialog({ defaultPath: 'r.pdf', filters: [{ name: 'PDF', extensions: ['pdf'] }] })).toBe('/out/r.pdf');
    expect(await saveDialog()).toBeNull();
    expect(bridge.calls[0].args).toEqual({ options: { title: 'Choose', filters, directory: false, multiple: false } });
    expect(bridge.calls[1].args).toEqual({ options: { directory: true, multiple: false } });
    expect(bridge.calls[3].args).toEqual({
      options: { defaultPath: 'r.pdf', filters: [{ name: 'PDF', extensions: ['pdf'] }] },
    });
  });

  it('messageDialog answers the label pressed', async () => {
    const bridge = installFakeBridge({ 'plugin:dialog|message': () => 'Ok' });
    expect(await messageDialog('Saved', { title: 'Quorvi', kind: 'warning', buttons: { ok: 'Ok' } })).toBe('Ok');
    expect(bridge.calls[0].args).toEqual({ message: 'Saved', title: 'Quorvi', kind: 'warning', buttons: { ok: 'Ok' } });
  });

  it.each<[string, Parameters<typeof askDialog>[1], unknown, string, boolean]>([
    ['preset yes', { title: 'Void', kind: 'warning' }, 'YesNo', 'Yes', true],
    ['preset no', { title: 'Void', kind: 'warning' }, 'YesNo', 'No', false],
    ['closed without an answer', { title: 'Void', kind: 'warning' }, 'YesNo', 'Cancel', false],
    ['custom ok label', { okLabel: 'Delete' }, { ok: 'Delete', cancel: 'No' }, 'Delete', true],
    ['custom ok label, Yes pressed is not it', { okLabel: 'Delete' }, { ok: 'Delete', cancel: 'No' }, 'Yes', false],
    ['custom cancel only', { cancelLabel: 'Keep' }, { ok: 'Yes', cancel: 'Keep' }, 'Yes', true],
  ])('askDialog: %s', async (_label, options, buttons, pressed, expected) => {
    const bridge = installFakeBridge({ 'plugin:dialog|message': () => pressed });
    expect(await askDialog('Sure?', options)).toBe(expected);
    expect(bridge.calls[0].args.buttons).toEqual(buttons);
  });

  it('openPath sends the path and rejects with the platform text', async () => {
    const bridge = installFakeBridge({
      'plugin:opener|open_path': (args) => {
        if (args.path === '/missing') throw new Error('No such file or directory (os error 2)');
        return null;
      },
    });
    await openPath('/tmp/a.xlsx');
    expect(bridge.calls[0]).toEqual({ name: 'plugin:opener|open_path', args: { path: '/tmp/a.xlsx' } });
    await expect(openPath('/missing')).rejects.toThrow('No such file or directory (os error 2)');
  });
});
