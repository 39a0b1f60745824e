import { afterEach, describe, expect, it } from 'vitest';
import { installFakeBridge, installSettingsBridge } from '../testing/fakeBridge';
import {
  defaultBusinessProfile,
  defaultServicePresets,
  defaultTemplate,
  itrServiceLabel,
  loadActiveTemplate,
  loadActiveTemplateId,
  loadBusinessProfile,
  loadServicePresets,
  loadTemplates,
  normalizeTemplate,
  saveBusinessProfile,
  saveServicePresets,
  saveTemplates,
} from './index';

afterEach(() => {
  globalThis.__QUORVI_BRIDGE__ = undefined;
});

const failingBridge = () =>
  installFakeBridge({
    get_setting: () => {
      throw new Error('database is locked');
    },
  });

describe('business profile', () => {
  it('keeps a stored name and fills every other field, bank included, from the defaults', async () => {
    installSettingsBridge({ business_profile: JSON.stringify({ name: 'Rao & Co' }) });
    expect(await loadBusinessProfile()).toEqual({ ...defaultBusinessProfile(), name: 'Rao & Co' });
  });

  it('merges a partial bank over the default bank', async () => {
    installSettingsBridge({ business_profile: JSON.stringify({ bank: { ifsc: 'HDFC0001234' } }) });
    const profile = await loadBusinessProfile();
    expect(profile.bank).toEqual({ ...defaultBusinessProfile().bank, ifsc: 'HDFC0001234' });
  });

  it('keeps a stored empty name instead of bringing the default back', async () => {
    installSettingsBridge({ business_profile: JSON.stringify({ name: '' }) });
    expect((await loadBusinessProfile()).name).toBe('');
  });

  it.each([
    ['no value', undefined],
    ['an empty value', ''],
    ['text that is not JSON', '{name:'],
    ['a JSON array', '["x"]'],
    ['a JSON text', '"Rao"'],
    ['JSON null', 'null'],
  ])('gives the defaults for %s', async (_label, stored) => {
    installSettingsBridge(stored === undefined ? {} : { business_profile: stored });
    expect(await loadBusinessProfile()).toEqual(defaultBusinessProfile());
  });

  it('gives the defaults when the command fails', async () => {
    failingBridge();
    expect(await loadBusinessProfile()).toEqual(defaultBusinessProfile());
  });

  it('writes the whole record in key order and keeps extra keys through a load and save', async () => {
    const { settings } = installSettingsBridge({
      business_profile: JSON.stringify({ name: 'N', gstin: '29ABCDE1234F1Z5', bank: { name: 'H', swift: 'S' } }),
    });
    await saveBusinessProfile(await loadBusinessProfile());
    const saved = JSON.parse(settings.get('business_profile') ?? '') as Record<string, unknown>;
    expect(Object.keys(saved)).toEqual(['name', 'role', 'place', 'contact', 'signature', 'signatureHeight', 'bank', 'gstin']);
    expect(saved.gstin).toBe('29ABCDE1234F1Z5');
    expect(saved.bank).toEqual({ name: 'H', account: 'XXXXXXXXXXXXXX', ifsc: 'XXXX0000000', branch: 'BRANCH NAME', swift: 'S' });
  });

  it('a save fails with the back end text', async () => {
    installFakeBridge({
      set_setting: () => {
        throw new Error('attempt to write a readonly database');
      },
    });
    await expect(saveBusinessProfile(defaultBusinessProfile())).rejects.toThrow('attempt to write a readonly database');
  });

  it('default profile matches the printed placeholders', () => {
    const profile = defaultBusinessProfile();
    expect(profile.bank).toEqual({ name: 'ACCOUNT NAME', account: 'XXXXXXXXXXXXXX', ifsc: 'XXXX0000000', branch: 'BRANCH NAME' });
    expect(profile.contact.startsWith('+91 XXXXX XXXXX · ')).toBe(true);
    expect(profile.signatureHeight).toBe(36);
  });
});

describe('templates', () => {
  const ink = { id: 'b7f0', name: 'Ink', accent: '#1e3a5f', docTag: 'RECEIPT', footerText: '', show: {} };

  it('normalizeTemplate rejects values without an object, an id or a name', () => {
    for (const value of [null, 5, 'x', [], { id: 'a' }, { name: 'n' }, { id: '', name: 'n' }, { id: 'a', name: '' }]) {
      expect(normalizeTemplate(value)).toBeNull();
    }
  });

  it('a stored show with only bank off keeps the other nine flags on', () => {
    const t = normalizeTemplate({ id: 'x', name: 'X', show: { bank: false } });
    expect(t?.show).toEqual({ ...defaultTemplate.show, bank: false });
    expect(Object.values(t?.show ?? {}).filter((v) => v === true)).toHaveLength(9);
  });

  it('fills missing keys from the built-in template and keeps extra ones', () => {
    expect(normalizeTemplate({ id: 'x', name: 'X', paper: 'A5' })).toEqual({ ...defaultTemplate, id: 'x', name: 'X', paper: 'A5' });
  });

  it.each([
    ['no value', undefined],
    ['an empty value', ''],
    ['text that is not JSON', '[{'],
    ['a JSON object', JSON.stringify(ink)],
    ['an empty array', '[]'],
    ['an element with an id but no name', JSON.stringify([{ id: 'x' }])],
  ])('falls back to the built-in template alone for %s', async (_label, stored) => {
    const { settings } = installSettingsBridge(stored === undefined ? {} : { pdf_templates: stored });
    expect(await loadTemplates()).toEqual([defaultTemplate]);
    // Nothing is written back by a load.
    expect(settings.get('pdf_templates')).toBe(stored);
  });

  it('keeps the valid templates in stored order and drops the rest', async () => {
    installSettingsBridge({ pdf_templates: JSON.stringify([ink, { id: 'bad' }, { ...defaultTemplate }]) });
    expect((await loadTemplates()).map((t) => t.id)).toEqual(['b7f0', 'default']);
  });

  it('a failing command gives the built-in template', async () => {
    failingBridge();
    expect(await loadTemplates()).toEqual([defaultTemplate]);
    expect(await loadActiveTemplateId()).toBe('default');
  });

  it('the active id: "default" when none, a stored empty text unchanged', async () => {
    installSettingsBridge({});
    expect(await loadActiveTemplateId()).toBe('default');
    installSettingsBridge({ pdf_active_template: '' });
    expect(await loadActiveTemplateId()).toBe('');
  });

  it.each([
    ['the matching template', 'b7f0', [ink, { ...ink, id: 'c1', name: 'C' }], 'b7f0'],
    ['the first when the id matches neither', 'zzz', [{ ...ink, id: 'c1', name: 'C' }, ink], 'c1'],
    ['the first when no id is stored and "default" is not listed', undefined, [ink], 'b7f0'],
    ['the built-in one when no id is stored and it is listed', undefined, [ink, defaultTemplate], 'default'],
    ['the first for a stored empty id', '', [ink, defaultTemplate], 'b7f0'],
  ])('loadActiveTemplate picks %s', async (_label, activeId, list, expected) => {
    const initial: Record<string, string> = { pdf_templates: JSON.stringify(list) };
    if (activeId !== undefined) initial.pdf_active_template = activeId;
    installSettingsBridge(initial);
    expect((await loadActiveTemplate()).id).toBe(expected);
  });

  it('saves the whole list as a JSON array that loads back equal', async () => {
    const { settings } = installSettingsBridge({});
    const list = [normalizeTemplate(ink), { ...defaultTemplate }].filter((t) => t !== null);
    await saveTemplates(list);
    expect(JSON.parse(settings.get('pdf_templates') ?? '')).toEqual(list);
    expect(await loadTemplates()).toEqual(list);
  });

  it('the built-in template cannot be changed through the shared constant', () => {
    expect(() => {
      (defaultTemplate.show as { bank: boolean }).bank = false;
    }).toThrow();
    expect(defaultTemplate.show.bank).toBe(true);
  });
});

describe('service presets', () => {
  it('turns stored elements into texts, in order', async () => {
    installSettingsBridge({ service_presets: JSON.stringify([1, 'GST Registration fee']) });
    expect(await loadServicePresets()).toEqual(['1', 'GST Registration fee']);
  });

  it.each([
    ['no value', undefined],
    ['an empty value', ''],
    ['text that is not JSON', 'ITR'],
    ['a JSON object', '{"a":1}'],
    ['an empty array', '[]'],
  ])('gives the eleven default lines for %s', async (_label, stored) => {
    installSettingsBridge(stored === undefined ? {} : { service_presets: stored });
    expect(await loadServicePresets()).toEqual(defaultServicePresets());
  });

  it('gives the defaults when the command fails', async () => {
    failingBridge();
    expect(await loadServicePresets()).toEqual(defaultServicePresets());
  });

  it('saves the list as a JSON array of texts, also when empty', async () => {
    const { settings } = installSettingsBridge({});
    await saveServicePresets(['Audit fee', 'GST Return filing fee']);
    expect(settings.get('service_presets')).toBe('["Audit fee","GST Return filing fee"]');
    await saveServicePresets([]);
    expect(settings.get('service_presets')).toBe('[]');
  });
});

describe('default service lines', () => {
  it('labels the ITR service with an em dash', () => {
    expect(itrServiceLabel(new Date(2026, 6, 1))).toBe('ITR Filing \u2014 AY 2026-27');
  });

  it('offers the eleven default service lines in order', () => {
    const presets = defaultServicePresets(new Date(2026, 2, 15));
    expect(presets).toHaveLength(11);
    expect(presets[0]).toBe('ITR Filing — AY 2025-26');
    expect(presets[1]).toBe('e-TDS Return filing fee Tax Year 2025-26 Form 138 Q1');
    expect(presets[4]).toBe('e-TDS Return filing fee Tax Year 2025-26 Form 138 Q4');
    expect(presets[5]).toBe('e-TDS Return filing fee Tax Year 2025-26 Form 140 Q1');
    expect(presets[8]).toBe('e-TDS Return filing fee Tax Year 2025-26 Form 140 Q4');
    expect(presets.slice(9)).toEqual(['GST Registration fee', 'GST Return filing fee']);
  });
});
