import { describe, expect, it } from 'vitest';
import { receiptFixture } from '../testing/receipts';
import {
  billPerson,
  detailView,
  duplicateView,
  editView,
  highlightedNav,
  isNewReceiptShortcut,
  newReceiptView,
  savedView,
  screenKey,
  type ViewState,
} from './viewState';

const receipt = receiptFixture();

describe('highlighted navigation item', () => {
  it.each<[ViewState, string]>([
    [detailView(receipt), 'list'],
    [newReceiptView(), 'dashboard'],
    [editView(receipt), 'dashboard'],
    [{ name: 'list' }, 'list'],
    [{ name: 'settings' }, 'settings'],
    [{ name: 'analytics' }, 'analytics'],
  ])('%o lights %s', (view, item) => {
    expect(highlightedNav(view)).toBe(item);
  });
});

describe('screen identity', () => {
  it('a new receipt form keeps its identity from one new view to the next, prefilled or not', () => {
    expect(screenKey(newReceiptView(), 0)).toBe(screenKey(duplicateView(receipt), 0));
    expect(screenKey(newReceiptView(), 0)).toBe(screenKey(billPerson({ name: 'A', contact: '' }), 3));
  });

  it('editing another receipt, or leaving an edit for a new form, makes a new form', () => {
    expect(screenKey(editView(receipt), 0)).not.toBe(screenKey(newReceiptView(), 0));
    expect(screenKey(editView(receipt), 0)).not.toBe(screenKey(editView({ ...receipt, id: 'r-2' }), 0));
  });

  it('the detail follows the receipt shown; data screens follow the reload counter; settings neither', () => {
    expect(screenKey(detailView(receipt), 0)).not.toBe(screenKey(detailView({ ...receipt, id: 'r-2' }), 0));
    expect(screenKey(detailView(receipt), 0)).toBe(screenKey(detailView(receipt, true), 5));
    for (const name of ['dashboard', 'list', 'directory', 'analytics', 'templates'] as const) {
      expect(screenKey({ name }, 0), name).not.toBe(screenKey({ name }, 1));
    }
    expect(screenKey({ name: 'settings' }, 0)).toBe(screenKey({ name: 'settings' }, 1));
  });
});

describe('views the screens ask for', () => {
  it('a created receipt shows with justCreated, an edited one without', () => {
    expect(savedView(receipt, false)).toEqual({ name: 'detail', receipt, justCreated: true });
    expect(savedView(receipt, true)).toEqual({ name: 'detail', receipt, justCreated: false });
  });

  it('billing a person prefills name and contact, leaving an empty contact out', () => {
    expect(billPerson({ name: 'Asha', contact: '98450 00000' })).toEqual({
      name: 'new',
      prefill: { client_name: 'Asha', client_contact: '98450 00000' },
    });
    expect(billPerson({ name: 'Asha', contact: '' })).toEqual({ name: 'new', prefill: { client_name: 'Asha' } });
  });

  it('duplicate prefills from the receipt, edit edits it', () => {
    expect(duplicateView(receipt)).toEqual({ name: 'new', prefill: receipt });
    expect(editView(receipt)).toEqual({ name: 'new', edit: receipt });
  });
});

describe('Ctrl+N', () => {
  const key = (over: Partial<KeyboardEvent>) => ({ ctrlKey: false, shiftKey: false, altKey: false, key: 'n', ...over });
  it.each([
    [key({ ctrlKey: true }), true],
    [key({ ctrlKey: true, key: 'N' }), true],
    [key({ ctrlKey: true, shiftKey: true, key: 'N' }), false],
    [key({ ctrlKey: true, altKey: true }), false],
    [key({}), false],
    [key({ ctrlKey: true, key: 'm' }), false],
  ])('%o -> %s', (event, taken) => {
    expect(isNewReceiptShortcut(event)).toBe(taken);
  });
});
