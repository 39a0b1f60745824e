// The business profile printed on every receipt, kept as JSON text in the
// settings table. Loads never fail: anything unreadable gives the defaults.
import { getSetting, setSetting } from '../commands';

export const businessProfileKey = 'business_profile';

export interface BankDetails {
  name: string;
  account: string;
  ifsc: string;
  branch: string;
  [extra: string]: unknown;
}

export interface BusinessProfile {
  name: string;
  role: string;
  place: string;
  contact: string;
  signature: string;
  signatureHeight: number;
  bank: BankDetails;
  [extra: string]: unknown;
}

export function defaultBankDetails(): BankDetails {
  return { name: 'ACCOUNT NAME', account: 'XXXXXXXXXXXXXX', ifsc: 'XXXX0000000', branch: 'BRANCH NAME' };
}

export function defaultBusinessProfile(): BusinessProfile {
  return {
    name: 'Nalvern Tax Services',
    role: 'Tax Consultant',
    place: 'Your Town, Your State',
    contact: '+91 XXXXX XXXXX · you@example.com',
    signature: '',
    signatureHeight: 36,
    bank: defaultBankDetails(),
  };
}

/** Whether a stored signature is one the page shows: a data URL of an image,
 *  which loads nothing. A restored profile may hold any text there, an
 *  address on the network too. */
export function isSignatureImage(signature: unknown): signature is string {
  return typeof signature === 'string' && signature.startsWith('data:image/');
}

export function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** One level deep: every stored key wins (even an empty one), keys the
 *  defaults lack stay, and `bank` merges the same way over its defaults. */
export function mergeBusinessProfile(stored: unknown): BusinessProfile {
  const defaults = defaultBusinessProfile();
  if (!isPlainObject(stored)) return defaults;
  const bank = isPlainObject(stored.bank) ? { ...defaults.bank, ...stored.bank } : defaults.bank;
  return { ...defaults, ...stored, bank } as BusinessProfile;
}

export async function loadBusinessProfile(): Promise<BusinessProfile> {
  return readBusinessProfile().catch(() => defaultBusinessProfile());
}

/** The same, but a failed load rejects with the back end's text instead of
 *  giving the defaults: for the screen that edits the record, where the
 *  defaults would pass for an empty profile. An unreadable stored value
 *  still gives the defaults. */
export async function readBusinessProfile(): Promise<BusinessProfile> {
  const text = await getSetting(businessProfileKey);
  if (!text) return defaultBusinessProfile();
  try {
    return mergeBusinessProfile(JSON.parse(text));
  } catch {
    return defaultBusinessProfile();
  }
}

/** Writes the whole record; rejects with the back end's text. */
export async function saveBusinessProfile(profile: BusinessProfile): Promise<void> {
  await setSetting(businessProfileKey, JSON.stringify(profile));
}
