// The records exchanged with the back end, with the back end's own field
// names, and the platform services' options and answers. This layer passes
// them through unchanged.

export const paymentModes = ['Cash', 'UPI', 'Bank Transfer'] as const;

export type PaymentMode = (typeof paymentModes)[number];

export interface Receipt {
  id: string;
  receipt_number: string;
  client_name: string;
  client_contact: string | null;
  service_description: string;
  amount: number;
  amount_in_words: string;
  payment_mode: PaymentMode;
  date: string;
  status: 'active' | 'void';
  created_at: string;
  client_id: string | null;
  paid: boolean;
}

export interface NewReceipt {
  client_name: string;
  client_contact?: string | null;
  service_description: string;
  amount: number;
  payment_mode: string;
  date: string;
  client_id?: string | null;
  paid?: boolean;
}

export interface UpdateReceipt extends NewReceipt {
  id: string;
}

export interface ReceiptQuery {
  search?: string | null;
  date_from?: string | null;
  date_to?: string | null;
  amount_min?: number | null;
  amount_max?: number | null;
}

export interface Organization {
  id: string;
  name: string;
  contact: string;
  notes: string;
  created_at: string;
  place_count: number;
  client_count: number;
}

export interface Place {
  id: string;
  name: string;
  org_id: string | null;
  org_name: string | null;
  notes: string;
  created_at: string;
  client_count: number;
}

export interface Client {
  id: string;
  name: string;
  contact: string;
  pan: string;
  notes: string;
  org_id: string | null;
  org_name: string | null;
  place_id: string | null;
  place_name: string | null;
  created_at: string;
  receipt_count: number;
  total_billed: number;
  last_receipt_date: string | null;
}

export interface SaveOrg {
  id: string | null;
  name: string;
  contact: string;
  notes: string;
}

export interface SavePlace {
  id: string | null;
  name: string;
  org_id: string | null;
  notes: string;
}

export interface SaveClient {
  id: string | null;
  name: string;
  contact: string;
  pan: string;
  notes: string;
  org_id: string | null;
  place_id: string | null;
}

export interface ClientAutofill {
  client: Client | null;
  last_receipt: Receipt | null;
}

export interface MonthPoint {
  month: string;
  amount: number;
  count: number;
}

export interface Stats {
  month_amount: number;
  month_count: number;
  prev_month_amount: number;
  fy_amount: number;
  fy_label: string;
  total_amount: number;
  total_count: number;
  void_count: number;
  avg_amount: number;
  client_count: number;
  org_count: number;
  place_count: number;
  monthly: MonthPoint[];
}

export interface ModeSplit {
  mode: string;
  amount: number;
  count: number;
}

export interface TopEntry {
  name: string;
  amount: number;
  count: number;
  last_date: string | null;
}

export interface Analytics {
  fy_label: string;
  fy_amount: number;
  fy_count: number;
  mode_split: ModeSplit[];
  top_clients: TopEntry[];
  top_orgs: TopEntry[];
  fy_months: MonthPoint[];
}

export interface DueClient {
  id: string;
  name: string;
  contact: string;
  last_date: string;
  days_since: number;
}

export interface Deadline {
  date: string;
  label: string;
  days_left: number;
}

export interface Reminders {
  due_clients: DueClient[];
  deadlines: Deadline[];
  backup_days: number;
}

// --- the platform services ---------------------------------------------------

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export type DialogKind = 'info' | 'warning' | 'error';

export interface OpenDialogOptions {
  title?: string;
  filters?: DialogFilter[];
  /** Choose a folder instead of a file. */
  directory?: boolean;
}

export interface SaveDialogOptions {
  title?: string;
  /** The file name offered. */
  defaultPath?: string;
  filters?: DialogFilter[];
}

/** "YesNo" is the platform's preset pair; custom labels are an OK label with
 *  a cancel label, or an OK label alone. */
export type MessageButtons = 'YesNo' | { ok: string; cancel?: string };

/** The updater's answer when a newer version was found. */
export interface UpdateCheckAnswer {
  /** The updater's handle of the found update. */
  rid: number;
  version: string;
  body?: string | null;
}
