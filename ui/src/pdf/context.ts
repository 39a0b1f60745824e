// What a receipt's document needs besides the receipt itself.
import { clientAutofill, type Receipt } from '../commands';
import { loadActiveTemplate, loadBusinessProfile, type BusinessProfile, type ReceiptTemplate } from '../stores';

export interface ReceiptRenderContext {
  business: BusinessProfile;
  template: ReceiptTemplate;
  pan?: string;
}

/** The PAN of the person whose name matches the receipt's client name (the
 *  back end's name match, not the receipt's client link); a failed lookup
 *  only leaves the PAN out. */
async function panByName(name: string): Promise<string | undefined> {
  try {
    const answer = await clientAutofill(name);
    const pan = answer.client?.pan ?? '';
    return pan !== '' ? pan : undefined;
  } catch {
    return undefined;
  }
}

/** Never fails: the loaders fall back to their defaults. Without a template
 *  the active one is used. */
export async function gatherReceiptContext(receipt: Receipt, template?: ReceiptTemplate): Promise<ReceiptRenderContext> {
  const [business, chosen, pan] = await Promise.all([
    loadBusinessProfile(),
    template ? Promise.resolve(template) : loadActiveTemplate(),
    panByName(receipt.client_name),
  ]);
  const context: ReceiptRenderContext = { business, template: chosen };
  if (pan !== undefined) context.pan = pan;
  return context;
}
