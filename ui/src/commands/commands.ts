// One asynchronous operation per back-end command, with the arguments and
// answer of its line in the command table (table.ts). The only defaults
// added here are the empty query of listReceipts and the empty search of
// listClients.
import { send } from './bridge';
import type { NewReceipt, ReceiptQuery, SaveClient, SaveOrg, SavePlace, UpdateReceipt } from './types';

/** PDF bytes cross the bridge as a JSON array of numbers 0–255. */
export function bytesToArray(bytes: Uint8Array | readonly number[]): number[] {
  return Array.from(bytes);
}

export const createReceipt = (input: NewReceipt) => send('create_receipt', { input });

export const listReceipts = (query?: ReceiptQuery) => send('list_receipts', { query: query ?? {} });

export const voidReceipt = (id: string) => send('void_receipt', { id });

export const setReceiptPaid = (id: string, paid: boolean) => send('set_receipt_paid', { id, paid });

export const updateReceipt = (input: UpdateReceipt) => send('update_receipt', { input });

export const getStats = () => send('get_stats', {});

export const getAnalytics = () => send('get_analytics', {});

export const getReminders = () => send('get_reminders', {});

export const savePdf = (path: string, bytes: Uint8Array | readonly number[]) =>
  send('save_pdf', { path, data: bytesToArray(bytes) });

/** Print files are written by the back end; answers "printed" or "opened". */
export const printPdf = (bytes: Uint8Array | readonly number[]) => send('print_pdf', { data: bytesToArray(bytes) });

export const backupDb = (destDir: string) => send('backup_db', { destDir });

export const restoreDb = (srcPath: string) => send('restore_db', { srcPath });

export const checkLedger = () => send('check_ledger', {});

export const listOrgs = () => send('list_orgs', {});

export const saveOrg = (input: SaveOrg) => send('save_org', { input });

export const deleteOrg = (id: string) => send('delete_org', { id });

export const listPlaces = () => send('list_places', {});

export const savePlace = (input: SavePlace) => send('save_place', { input });

export const deletePlace = (id: string) => send('delete_place', { id });

export const listClients = (search?: string) => send('list_clients', { search: search ?? '' });

export const saveClient = (input: SaveClient) => send('save_client', { input });

export const deleteClient = (id: string) => send('delete_client', { id });

export const clientAutofill = (name: string) => send('client_autofill', { name });

export const getSetting = (key: string) => send('get_setting', { key });

export const setSetting = (key: string, value: string) => send('set_setting', { key, value });

export const exportXlsx = (path: string) => send('export_xlsx', { path });

export const processSignatureImage = (path: string) => send('process_signature_image', { path });
