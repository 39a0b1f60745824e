// The April-to-March year that contains today, as the page writes it.

/** "2025-26" in March 2026, "2026-27" from 1 April 2026. */
export function currentFiscalYearLabel(now: Date = new Date()): string {
  const start = now.getMonth() >= 3 ? now.getFullYear() : now.getFullYear() - 1;
  return `${start}-${String((start + 1) % 100).padStart(2, '0')}`;
}
