// The service lines the receipt form offers, kept as a JSON array of texts.
import { getSetting, setSetting } from '../commands';
import { currentFiscalYearLabel } from '../format';

export const servicePresetsKey = 'service_presets';

export function itrServiceLabel(now: Date = new Date()): string {
  return `ITR Filing — AY ${currentFiscalYearLabel(now)}`;
}

/** The eleven service lines offered until the user keeps a list of their own. */
export function defaultServicePresets(now: Date = new Date()): string[] {
  const label = currentFiscalYearLabel(now);
  const tds: string[] = [];
  for (const form of ['138', '140']) {
    for (const quarter of ['Q1', 'Q2', 'Q3', 'Q4']) {
      tds.push(`e-TDS Return filing fee Tax Year ${label} Form ${form} ${quarter}`);
    }
  }
  return [itrServiceLabel(now), ...tds, 'GST Registration fee', 'GST Return filing fee'];
}

/** The receipt form's extra choice for a free-text service; never stored. */
export const otherServiceValue = '__other';

/** The stored lines in order, each as text; never empty. A stored empty list
 *  counts as none, like anything unreadable, and gives the default lines: the
 *  receipt form always needs a first line to start from. */
export async function loadServicePresets(): Promise<string[]> {
  return readServicePresets().catch(() => defaultServicePresets());
}

/** The same, but a failed load rejects with the back end's text: for the
 *  screen that edits the list, where the default lines would pass for the
 *  stored ones. */
export async function readServicePresets(): Promise<string[]> {
  const text = await getSetting(servicePresetsKey);
  try {
    if (text) {
      const parsed: unknown = JSON.parse(text);
      if (Array.isArray(parsed) && parsed.length > 0) return parsed.map((item) => (typeof item === 'string' ? item : JSON.stringify(item)));
    }
  } catch {
    // Falls through to the defaults.
  }
  return defaultServicePresets();
}

export async function saveServicePresets(list: readonly string[]): Promise<void> {
  await setSetting(servicePresetsKey, JSON.stringify(list.map(String)));
}
