import { describe, expect, it } from 'vitest';
import { exportedSentence, importedSentence, signaturePreviewHeight, withService, withoutService, workbookDefaultName } from './settingsRules';

describe('count sentences', () => {
  it.each<[number, string, string]>([
    [0, 'Imported 0 receipts — directory and settings came along too.', 'Exported 0 receipts (plus people, organisations, places) to Excel.'],
    [1, 'Imported 1 receipt — directory and settings came along too.', 'Exported 1 receipt (plus people, organisations, places) to Excel.'],
    [2, 'Imported 2 receipts — directory and settings came along too.', 'Exported 2 receipts (plus people, organisations, places) to Excel.'],
    [1250, 'Imported 1250 receipts — directory and settings came along too.', 'Exported 1250 receipts (plus people, organisations, places) to Excel.'],
  ])('%d', (n, imported, exported) => {
    expect(importedSentence(n)).toBe(imported);
    expect(exportedSentence(n)).toBe(exported);
  });
});

describe('workbook name', () => {
  it('takes the local year of the day', () => {
    expect(workbookDefaultName(new Date(2027, 0, 2))).toBe('Receipts 2027.xlsx');
    expect(workbookDefaultName(new Date(2026, 11, 31, 23, 59))).toBe('Receipts 2026.xlsx');
  });
});

describe('service list edits', () => {
  const list = ['ITR Filing', 'GST Return filing fee'];

  it.each<[string, string, string[] | null]>([
    ['appended at the end, trimmed', '  PAN card fee \t', [...list, 'PAN card fee']],
    ['a line already there, other case', 'gst return filing fee', null],
    ['already there once trimmed', ' ITR Filing ', null],
    ['empty', '', null],
    ['only spaces', '   ', null],
  ])('%s', (_name, text, expected) => {
    expect(withService(list, text)).toEqual(expected);
  });

  it('adding never changes the list it was given', () => {
    const before = [...list];
    withService(list, 'New line');
    expect(list).toEqual(before);
  });

  it('removing takes every equal line and only equal ones', () => {
    expect(withoutService(['A', 'b', 'A', 'a'], 'A')).toEqual(['b', 'a']);
    expect(withoutService(['A'], 'A')).toEqual([]);
  });
});

describe('signature preview', () => {
  it.each([
    [36, 43],
    [72, 86],
    [20, 24],
    [22, 26],
  ])('%dpt shows %dpx high', (points, px) => {
    expect(signaturePreviewHeight(points)).toBe(px);
  });
});
