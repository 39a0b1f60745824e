import { describe, expect, it } from 'vitest';
import { defaultShowFlags, defaultTemplate, type ReceiptTemplate } from '../../stores';
import { accentSwatches, copyOfTemplate, deleteTemplate, showFlagOptions } from './templateEditing';

const template = (id: string, extra: Partial<ReceiptTemplate> = {}): ReceiptTemplate => ({
  ...defaultTemplate,
  show: defaultShowFlags(),
  id,
  name: id.toUpperCase(),
  ...extra,
});

describe('deleting a template', () => {
  const list = [template('a'), template('b'), template('c')];
  it.each([
    { remove: 'b', active: 'b', left: ['a', 'c'], newActive: 'a' },
    { remove: 'a', active: 'a', left: ['b', 'c'], newActive: 'b' },
    { remove: 'c', active: 'a', left: ['a', 'b'], newActive: null },
    // An active id that matches no template is left as it is.
    { remove: 'a', active: 'gone', left: ['b', 'c'], newActive: null },
  ])('removing $remove while $active prints', ({ remove, active, left, newActive }) => {
    const after = deleteTemplate(list, remove, active);
    expect(after.templates.map((t) => t.id)).toEqual(left);
    expect(after.newActiveId).toBe(newActive);
  });
});

describe('a copy of the edited template', () => {
  it('carries every field and extra key under its new id and name, and shares no switches with the original', () => {
    const edited = template('a', { name: 'Fee slip', docTag: 'INVOICE', accent: '#123456', note: 'kept' });
    edited.show.bank = false;
    const copy = copyOfTemplate(edited, 'new-id');
    expect(copy).toEqual({ ...edited, id: 'new-id', name: 'Fee slip copy' });
    copy.show.pan = false;
    expect(edited.show.pan).toBe(true);
  });
});

describe('accent swatches', () => {
  it.each([
    { accent: '#6b1f2a', names: ['Ledger green', 'Ink blue', 'Maroon', 'Charcoal', 'Sepia'] },
    { accent: '#123456', names: ['Ledger green', 'Ink blue', 'Maroon', 'Charcoal', 'Sepia', 'Custom'] },
  ])('for $accent', ({ accent, names }) => {
    const swatches = accentSwatches(accent);
    expect(swatches.map((s) => s.name)).toEqual(names);
    expect(swatches.filter((s) => s.value === accent)).toHaveLength(1);
  });
});

it('"What prints" offers every show flag exactly once', () => {
  const keys = showFlagOptions.map((o) => o.key);
  expect([...keys].sort()).toEqual(Object.keys(defaultShowFlags()).sort());
});
