// The service lines the receipt form offers, kept as a JSON array of texts.
import { getSetting, setSetting } from '../commands';
import { defaultServicePresets } from '../format';

export const servicePresetsKey = 'service_presets';

/** The receipt form's extra choice for a free-text service; never stored. */
export const otherServiceValue = '__other';

/** The stored lines in order, each as text; never empty. A stored empty list
 *  counts as none, like anything unreadable, and gives the default lines: the
 *  receipt form always needs a first line to start from. */
export async function loadServicePresets(): Promise<string[]> {
  try {
    const text = await getSetting(servicePresetsKey);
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
