// Receipt templates and the id of the one used for printing, kept in the
// settings table. Loads never fail and never write the defaults back.
import { getSetting, setSetting } from '../commands';
import { isPlainObject } from './businessProfile';

export const templatesKey = 'pdf_templates';
export const activeTemplateKey = 'pdf_active_template';

export interface TemplateShowFlags {
  contactLine: boolean;
  docTag: boolean;
  clientContact: boolean;
  pan: boolean;
  amountWords: boolean;
  paymentMode: boolean;
  statusStamp: boolean;
  bank: boolean;
  signature: boolean;
  footer: boolean;
  [extra: string]: unknown;
}

export interface ReceiptTemplate {
  id: string;
  name: string;
  accent: string;
  docTag: string;
  footerText: string;
  show: TemplateShowFlags;
  [extra: string]: unknown;
}

export interface AccentPreset {
  name: string;
  value: string;
}

export const accentPresets: readonly AccentPreset[] = [
  { name: 'Ledger green', value: '#0b5c40' },
  { name: 'Ink blue', value: '#1e3a5f' },
  { name: 'Maroon', value: '#6b1f2a' },
  { name: 'Charcoal', value: '#2b2b2b' },
  { name: 'Sepia', value: '#6b4a1f' },
];

export function defaultShowFlags(): TemplateShowFlags {
  return {
    contactLine: true,
    docTag: true,
    clientContact: true,
    pan: true,
    amountWords: true,
    paymentMode: true,
    statusStamp: true,
    bank: true,
    signature: true,
    footer: true,
  };
}

function makeDefaultTemplate(): ReceiptTemplate {
  return {
    id: 'default',
    name: 'Classic',
    accent: '#0b5c40',
    docTag: 'RECEIPT',
    footerText: 'Thank you for your business.',
    show: defaultShowFlags(),
  };
}

/** The built-in template. Frozen, so no caller can change it for everyone. */
export const defaultTemplate: Readonly<ReceiptTemplate> = Object.freeze({
  ...makeDefaultTemplate(),
  show: Object.freeze(defaultShowFlags()),
});

const nonEmptyText = (value: unknown) => typeof value === 'string' && value !== '';

/** A stored value as a template, or null when it is not an object or lacks
 *  an id or a name. Stored keys win; missing keys and flags take the
 *  built-in template's values (a missing flag is true). */
export function normalizeTemplate(value: unknown): ReceiptTemplate | null {
  if (!isPlainObject(value) || !nonEmptyText(value.id) || !nonEmptyText(value.name)) return null;
  const base = makeDefaultTemplate();
  const show = isPlainObject(value.show) ? { ...base.show, ...value.show } : base.show;
  return { ...base, ...value, show } as ReceiptTemplate;
}

function parseTemplates(text: string | null): ReceiptTemplate[] {
  if (!text) return [];
  const parsed: unknown = JSON.parse(text);
  if (!Array.isArray(parsed)) return [];
  return parsed.map(normalizeTemplate).filter((t): t is ReceiptTemplate => t !== null);
}

export async function loadTemplates(): Promise<ReceiptTemplate[]> {
  try {
    const templates = parseTemplates(await getSetting(templatesKey));
    if (templates.length > 0) return templates;
  } catch {
    // An unreadable list counts as none.
  }
  return [makeDefaultTemplate()];
}

export async function saveTemplates(list: readonly ReceiptTemplate[]): Promise<void> {
  await setSetting(templatesKey, JSON.stringify(list));
}

/** The stored id as it is (an empty text stays empty); "default" when none. */
export async function loadActiveTemplateId(): Promise<string> {
  try {
    return (await getSetting(activeTemplateKey)) ?? 'default';
  } catch {
    return 'default';
  }
}

export async function saveActiveTemplateId(id: string): Promise<void> {
  await setSetting(activeTemplateKey, id);
}

export async function loadActiveTemplate(): Promise<ReceiptTemplate> {
  const [templates, activeId] = await Promise.all([loadTemplates(), loadActiveTemplateId()]);
  return templates.find((t) => t.id === activeId) ?? templates[0];
}
