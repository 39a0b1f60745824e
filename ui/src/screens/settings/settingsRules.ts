// The rules of the Settings screen that need no screen: the sentences after an
// import or an export, the workbook's offered name and the service-list edits.

const receipts = (n: number) => `${n} receipt${n === 1 ? '' : 's'}`;

export function importedSentence(n: number): string {
  return `Imported ${receipts(n)} — directory and settings came along too.`;
}

export function exportedSentence(n: number): string {
  return `Exported ${receipts(n)} (plus people, organisations, places) to Excel.`;
}

/** Offered by the save dialog of the Excel export, from the local year. */
export function workbookDefaultName(now: Date = new Date()): string {
  return `Receipts ${String(now.getFullYear()).padStart(4, '0')}.xlsx`;
}

/** The list with the trimmed text appended, or null when there is nothing to
 *  save: an empty text, or a line already there ignoring case. */
export function withService(list: readonly string[], text: string): string[] | null {
  const line = text.trim();
  if (line === '') return null;
  const folded = line.toLowerCase();
  if (list.some((existing) => existing.toLowerCase() === folded)) return null;
  return [...list, line];
}

/** Every line equal to `line` goes. */
export function withoutService(list: readonly string[], line: string): string[] {
  return list.filter((existing) => existing !== line);
}

export const signatureSizeRange = { min: 20, max: 72, step: 2 } as const;

/** On-screen height of the signature preview for a printed height in points. */
export function signaturePreviewHeight(signatureHeight: number): number {
  return Math.round(signatureHeight * 1.2);
}
