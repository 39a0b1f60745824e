import type { Theme } from '../../stores';

export interface SettingsScreenProps {
  theme: Theme;
  onThemeChange: (theme: Theme) => void;
  /** A backup was imported: every screen that shows data loads it again. */
  onDataRestored: () => void;
}

// Not drawn yet: the frame shows an empty main area for this view.
export function SettingsScreen(_props: SettingsScreenProps) {
  return null;
}
