// One asynchronous operation per back-end command. The argument objects are
// exactly what the dispatch reads; the only defaults added here are the empty
// query of listReceipts and the empty search of listClients.
import { invoke } from './bridge';
import type {
  Analytics,
  Client,
  ClientAutofill,
  NewReceipt,
  Organization,
  Place,
  Receipt,
  ReceiptQuery,
  Reminders,
  SaveClient,
  SaveOrg,
  SavePlace,
  Stats,
  UpdateReceipt,
} from './types';

/** PDF bytes cross the bridge as a JSON array of numbers 0–255. */
export function bytesToArray(bytes: Uint8Array | readonly number[]): number[] {
  return Array.from(bytes);
}

export const createReceipt = (input: NewReceipt) => invoke<Receipt>('create_receipt', { input });

export const listReceipts = (query?: ReceiptQuery) =>
  invoke<Receipt[]>('list_receipts', { query: query ?? {} });

export const voidReceipt = (id: string) => invoke<null>('void_receipt', { id });

export const setReceiptPaid = (id: string, paid: boolean) =>
  invoke<null>('set_receipt_paid', { id, paid });

export const updateReceipt = (input: UpdateReceipt) => invoke<Receipt>('update_receipt', { input });

export const getStats = () => invoke<Stats>('get_stats');

export const getAnalytics = () => invoke<Analytics>('get_analytics');

export const getReminders = () => invoke<Reminders>('get_reminders');

export const savePdf = (path: string, bytes: Uint8Array | readonly number[]) =>
  invoke<null>('save_pdf', { path, data: bytesToArray(bytes) });

/** Print files are written by the back end; answers "printed" or "opened". */
export const printPdf = (bytes: Uint8Array | readonly number[]) =>
  invoke<string>('print_pdf', { data: bytesToArray(bytes) });

export const backupDb = (destDir: string) => invoke<string>('backup_db', { destDir });

export const restoreDb = (srcPath: string) => invoke<number>('restore_db', { srcPath });

export const listOrgs = () => invoke<Organization[]>('list_orgs');

export const saveOrg = (input: SaveOrg) => invoke<string>('save_org', { input });

export const deleteOrg = (id: string) => invoke<null>('delete_org', { id });

export const listPlaces = () => invoke<Place[]>('list_places');

export const savePlace = (input: SavePlace) => invoke<string>('save_place', { input });

export const deletePlace = (id: string) => invoke<null>('delete_place', { id });

export const listClients = (search?: string) =>
  invoke<Client[]>('list_clients', { search: search ?? '' });

export const saveClient = (input: SaveClient) => invoke<string>('save_client', { input });

export const deleteClient = (id: string) => invoke<null>('delete_client', { id });

export const clientAutofill = (name: string) => invoke<ClientAutofill>('client_autofill', { name });

export const getSetting = (key: string) => invoke<string | null>('get_setting', { key });

export const setSetting = (key: string, value: string) =>
  invoke<null>('set_setting', { key, value });

export const exportXlsx = (path: string) => invoke<number>('export_xlsx', { path });

export const processSignatureImage = (path: string) =>
  invoke<string>('process_signature_image', { path });
