import { describe, expect, it } from 'vitest';
import { defaultAppearancePrefs, parseAppearancePrefs, parseTheme } from './appearance';

describe('appearance prefs', () => {
  it.each<[string, string | null, object]>([
    ['nothing stored', null, defaultAppearancePrefs],
    ['an unknown scale and truthy/falsy values', '{"fontScale":"huge","reduceMotion":1,"highContrast":0}', { fontScale: 'default', reduceMotion: true, highContrast: false }],
    ['every field set', '{"fontScale":"xl","reduceMotion":true,"highContrast":true}', { fontScale: 'xl', reduceMotion: true, highContrast: true }],
    ['a scale that is an inherited name', '{"fontScale":"toString"}', defaultAppearancePrefs],
    ['a truthy text', '{"highContrast":"no"}', { ...defaultAppearancePrefs, highContrast: true }],
    ['text that is not JSON', '{fontScale', defaultAppearancePrefs],
    ['JSON null', 'null', defaultAppearancePrefs],
    ['a JSON number', '7', defaultAppearancePrefs],
  ])('%s', (_label, text, expected) => {
    expect(parseAppearancePrefs(text)).toEqual(expected);
  });
});

describe('theme', () => {
  it.each<[string | null, string]>([
    ['dark', 'dark'],
    ['Dark', 'light'],
    [' dark', 'light'],
    ['light', 'light'],
    [null, 'light'],
  ])('%s gives %s', (stored, theme) => {
    expect(parseTheme(stored)).toBe(theme);
  });
});
