// The command layer against the real core: every operation goes through a
// bridge backed by `quorvi-invoke --stdio` on a fresh data folder, so the
// argument objects are checked by the real dispatch, not by a copy of it.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import * as commands from '../../src/commands';
import {
  defaultBusinessProfile,
  defaultTemplate,
  loadActiveTemplate,
  loadBusinessProfile,
  loadServicePresets,
  saveActiveTemplateId,
  saveBusinessProfile,
  saveServicePresets,
  saveTemplates,
} from '../../src/stores';
import { Core } from '../browser/harness';

let core: Core;

beforeEach(() => {
  core = new Core();
  globalThis.__QUORVI_BRIDGE__ = {
    invoke: async (name, args) => {
      const answer = await core.call(name, args);
      if ('error' in answer) throw new Error(answer.error);
      return answer.ok;
    },
    channel: () => 0,
    deliver: () => undefined,
  };
});

afterEach(() => {
  core.close();
  globalThis.__QUORVI_BRIDGE__ = undefined;
});

const newReceipt = {
  client_name: 'Rede Zir',
  client_contact: '98450 00000',
  service_description: 'ITR filing',
  amount: 1500.456,
  payment_mode: 'UPI',
  date: '2026-12-01',
};

describe('receipts', () => {
  it('create, list, update, mark unpaid and void reach the core with the right arguments', async () => {
    const created = await commands.createReceipt(newReceipt);
    expect(created.receipt_number).toBe('RCP-0001');
    expect(created.amount).toBe(1500.46);
    expect(created.paid).toBe(true);

    expect((await commands.listReceipts()).map((r) => r.id)).toEqual([created.id]);
    expect(await commands.listReceipts({ search: 'nobody' })).toEqual([]);

    const updated = await commands.updateReceipt({ ...newReceipt, id: created.id, amount: 2000, client_id: created.client_id });
    expect(updated.amount).toBe(2000);
    expect(await commands.setReceiptPaid(created.id, false)).toBeNull();
    expect(await commands.voidReceipt(created.id)).toBeNull();
    const [stored] = await commands.listReceipts({});
    expect([stored.paid, stored.status]).toEqual([false, 'void']);
  });

  it('rejects with the back end text unchanged', async () => {
    await expect(commands.createReceipt({ ...newReceipt, client_name: '  ' })).rejects.toThrow(new Error('Client name is required'));
    await expect(commands.voidReceipt('no-such-id')).rejects.toThrow(new Error('Receipt not found'));
  });
});

describe('settings and the stored records', () => {
  it('getSetting answers null for a key without a value, then the text set', async () => {
    expect(await commands.getSetting('business_profile')).toBeNull();
    await commands.setSetting('business_profile', '{"name":"N"}');
    expect(await commands.getSetting('business_profile')).toBe('{"name":"N"}');
  });

  it('the stores load defaults from an empty database and read back what they saved', async () => {
    expect(await loadBusinessProfile()).toEqual(defaultBusinessProfile());
    expect((await loadActiveTemplate()).id).toBe('default');
    expect(await loadServicePresets()).toHaveLength(11);

    const profile = { ...defaultBusinessProfile(), name: 'Rao & Co', bank: { ...defaultBusinessProfile().bank, ifsc: 'HDFC0001234' } };
    await saveBusinessProfile(profile);
    const ink = { ...defaultTemplate, id: '5f0c6f5e-8a59-4b3c-9d7e-0c1f2a3b4c5d', name: 'Ink', accent: '#1e3a5f' };
    await saveTemplates([defaultTemplate, ink]);
    await saveActiveTemplateId(ink.id);
    await saveServicePresets(['Audit fee']);

    expect(await loadBusinessProfile()).toEqual(profile);
    expect(await loadActiveTemplate()).toEqual(ink);
    expect(await loadServicePresets()).toEqual(['Audit fee']);
  });
});

describe('directory', () => {
  it('organisations, places and people', async () => {
    const orgId = await commands.saveOrg({ id: null, name: 'Acme', contact: '', notes: '' });
    const placeId = await commands.savePlace({ id: null, name: 'Pune', org_id: orgId, notes: '' });
    const clientId = await commands.saveClient({ id: null, name: 'Asha', contact: '', pan: 'abcde1234f', notes: '', org_id: orgId, place_id: placeId });
    expect((await commands.listOrgs()).map((o) => [o.name, o.place_count, o.client_count])).toEqual([['Acme', 1, 1]]);
    expect((await commands.listPlaces()).map((p) => [p.name, p.org_name])).toEqual([['Pune', 'Acme']]);
    expect((await commands.listClients()).map((c) => [c.id, c.pan])).toEqual([[clientId, 'ABCDE1234F']]);
    expect(await commands.listClients('zzz')).toEqual([]);
    expect((await commands.clientAutofill('asha')).client?.id).toBe(clientId);
    await commands.deleteClient(clientId);
    await commands.deletePlace(placeId);
    await commands.deleteOrg(orgId);
    expect(await commands.listOrgs()).toEqual([]);
  });
});

describe('reporting', () => {
  it('statistics, analytics and reminders answer their records', async () => {
    await commands.createReceipt(newReceipt);
    const stats = await commands.getStats();
    expect(stats.total_count).toBe(1);
    expect(stats.monthly).toHaveLength(6);
    expect((await commands.getAnalytics()).fy_label).toMatch(/^FY \d{4}-\d{2}$/);
    expect(Array.isArray((await commands.getReminders()).deadlines)).toBe(true);
  });
});

describe('file commands', () => {
  it('savePdf writes the bytes and a byte over 255 is refused with the dispatch text', async () => {
    const { readFileSync } = await import('node:fs');
    const path = `${core.dataHome}/out.pdf`;
    await commands.savePdf(path, new Uint8Array([37, 80, 68]));
    expect([...readFileSync(path)]).toEqual([37, 80, 68]);
    await expect(commands.savePdf(path, [256])).rejects.toThrow(/^invalid args `data` for command `save_pdf`: /);
  });

  it('backupDb and restoreDb use their camel-case keys', async () => {
    await commands.createReceipt(newReceipt);
    const file = await commands.backupDb(core.dataHome);
    expect(file).toMatch(/receipts-backup-\d{8}-\d{6}\.db$/);
    expect(await commands.restoreDb(file)).toBe(1);
  });

  it('exportXlsx answers the receipts written', async () => {
    await commands.createReceipt(newReceipt);
    expect(await commands.exportXlsx(`${core.dataHome}/all.xlsx`)).toBe(1);
  });

  it('processSignatureImage sends the path and answers the core texts', async () => {
    const { writeFileSync } = await import('node:fs');
    await expect(commands.processSignatureImage(`${core.dataHome}/sig.gif`)).rejects.toThrow(new Error('Use a PNG or JPG image'));
    writeFileSync(`${core.dataHome}/text.png`, 'not an image');
    await expect(commands.processSignatureImage(`${core.dataHome}/text.png`)).rejects.toThrow(new Error('Could not read that image'));
  });
});
