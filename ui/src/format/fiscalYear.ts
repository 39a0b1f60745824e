// The April-to-March year that contains today, and the service lines that
// carry its label.

/** "2025-26" in March 2026, "2026-27" from 1 April 2026. */
export function currentFiscalYearLabel(now: Date = new Date()): string {
  const start = now.getMonth() >= 3 ? now.getFullYear() : now.getFullYear() - 1;
  return `${start}-${String((start + 1) % 100).padStart(2, '0')}`;
}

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
  return [`ITR Filing — AY ${label}`, ...tds, 'GST Registration fee', 'GST Return filing fee'];
}
