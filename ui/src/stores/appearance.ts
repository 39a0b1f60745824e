// View preferences of this machine's web view: the colour theme and the
// appearance prefs, kept in local storage rather than the database, so a
// restored backup never changes how the window looks.

export type Theme = 'light' | 'dark';
export type FontScale = 'compact' | 'default' | 'large' | 'xl';

export interface AppearancePrefs {
  fontScale: FontScale;
  reduceMotion: boolean;
  highContrast: boolean;
}

export const themeKey = 'theme';
export const prefsKey = 'prefs';

export const fontScaleSizes: Readonly<Record<FontScale, string>> = {
  compact: '93.75%',
  default: '100%',
  large: '112.5%',
  xl: '125%',
};

export const defaultAppearancePrefs: Readonly<AppearancePrefs> = Object.freeze({
  fontScale: 'default',
  reduceMotion: false,
  highContrast: false,
});

const isFontScale = (value: unknown): value is FontScale =>
  typeof value === 'string' && Object.prototype.hasOwnProperty.call(fontScaleSizes, value);

/** Parses stored prefs text; a missing value counts as an empty object and
 *  anything unreadable gives the defaults. */
export function parseAppearancePrefs(text: string | null): AppearancePrefs {
  try {
    const stored: unknown = JSON.parse(text ?? '{}');
    if (typeof stored !== 'object' || stored === null) return { ...defaultAppearancePrefs };
    const record = stored as Record<string, unknown>;
    return {
      fontScale: isFontScale(record.fontScale) ? record.fontScale : 'default',
      reduceMotion: Boolean(record.reduceMotion),
      highContrast: Boolean(record.highContrast),
    };
  } catch {
    return { ...defaultAppearancePrefs };
  }
}

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    // A web view that refuses storage still shows the page.
    return null;
  }
}

export function loadAppearancePrefs(): AppearancePrefs {
  try {
    return parseAppearancePrefs(storage()?.getItem(prefsKey) ?? null);
  } catch {
    return { ...defaultAppearancePrefs };
  }
}

export function applyAppearancePrefs(prefs: AppearancePrefs, root: HTMLElement = document.documentElement): void {
  root.style.fontSize = fontScaleSizes[prefs.fontScale];
  root.classList.toggle('motion-off', prefs.reduceMotion);
  root.classList.toggle('contrast-high', prefs.highContrast);
}

export function saveAppearancePrefs(prefs: AppearancePrefs): void {
  const { fontScale, reduceMotion, highContrast } = prefs;
  try {
    storage()?.setItem(prefsKey, JSON.stringify({ fontScale, reduceMotion, highContrast }));
  } catch {
    // Not kept, but still applied for this session.
  }
  applyAppearancePrefs(prefs);
}

/** Exactly "dark" gives dark; anything else, or nothing, gives light. */
export function parseTheme(text: string | null): Theme {
  return text === 'dark' ? 'dark' : 'light';
}

export function loadTheme(): Theme {
  try {
    return parseTheme(storage()?.getItem(themeKey) ?? null);
  } catch {
    return 'light';
  }
}

/** Sets the root class and writes the theme back, so a first start writes "light". */
export function applyTheme(theme: Theme, root: HTMLElement = document.documentElement): void {
  root.classList.toggle('dark', theme === 'dark');
  try {
    storage()?.setItem(themeKey, theme);
  } catch {
    // Shown, not kept.
  }
}
