// What the templates screen edits and previews with: the sample receipt, the
// "What prints" switches in their display order, the accent swatches, and
// the list changes made by copying and deleting a template.
import type { Receipt } from '../../commands';
import { todayIso } from '../../format';
import { accentPresets, itrServiceLabel, type AccentPreset, type ReceiptTemplate } from '../../stores';

/** Previewed until a receipt of the user's own is on record. Fixed when the
 *  page's script loads, so its date is the day the page was opened. */
export const templateSampleReceipt: Readonly<Receipt> = Object.freeze({
  id: 'sample',
  receipt_number: 'RCP-0042',
  client_name: 'Ananya Krishnan',
  client_contact: '+91 98450 12345',
  service_description: itrServiceLabel(),
  amount: 2500,
  amount_in_words: 'Two Thousand Five Hundred Rupees Only',
  payment_mode: 'UPI',
  date: todayIso(),
  status: 'active',
  created_at: '',
  client_id: null,
  paid: true,
});

/** Printed in the preview while the PAN switch is on, whoever the client is. */
export const samplePan = 'ABCDE1234F';

export type ShowFlagKey =
  | 'contactLine'
  | 'docTag'
  | 'clientContact'
  | 'pan'
  | 'amountWords'
  | 'paymentMode'
  | 'statusStamp'
  | 'bank'
  | 'signature'
  | 'footer';

export interface ShowFlagOption {
  key: ShowFlagKey;
  label: string;
  hint: string;
}

// The stamp is listed before the amount in words, as it reads on the page.
export const showFlagOptions: readonly ShowFlagOption[] = [
  { key: 'contactLine', label: 'Header contact line', hint: 'Your phone / email under the name' },
  { key: 'docTag', label: 'Document label', hint: 'The RECEIPT line under the rule' },
  { key: 'clientContact', label: 'Client contact', hint: 'Phone/email under the client name' },
  { key: 'pan', label: 'Client PAN', hint: 'Printed when the person has a PAN on file' },
  { key: 'statusStamp', label: 'Paid/Unpaid stamp', hint: 'Rubber-stamp mark beside the payment line' },
  { key: 'amountWords', label: 'Amount in words', hint: '“Two Thousand Five Hundred Rupees Only”' },
  { key: 'paymentMode', label: 'Payment mode', hint: 'Cash / UPI / Bank Transfer line' },
  { key: 'bank', label: 'Bank details box', hint: 'Your account details in the footer' },
  { key: 'signature', label: 'Signature block', hint: '“Authorised Signatory” line' },
  { key: 'footer', label: 'Footer strip', hint: 'Thank-you line at the bottom edge' },
];

/** The five presets, and a sixth "Custom" swatch only for an accent that is
 *  none of them. */
export function accentSwatches(accent: string): AccentPreset[] {
  const presets = [...accentPresets];
  return presets.some((p) => p.value === accent) ? presets : [...presets, { name: 'Custom', value: accent }];
}

/** A copy of the template as edited, under a new id and " copy" after its name. */
export function copyOfTemplate(edited: ReceiptTemplate, id: string): ReceiptTemplate {
  return { ...edited, id, name: `${edited.name} copy`, show: { ...edited.show } };
}

export interface AfterDelete {
  templates: ReceiptTemplate[];
  /** The new active id when the removed template was the active one. */
  newActiveId: string | null;
}

/** The list without the template, and who prints when it was the active one. */
export function deleteTemplate(templates: readonly ReceiptTemplate[], id: string, activeId: string): AfterDelete {
  const remaining = templates.filter((t) => t.id !== id);
  return { templates: remaining, newActiveId: id === activeId && remaining.length > 0 ? remaining[0].id : null };
}
